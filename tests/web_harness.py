"""What the page's tests share: a static server for the page, as a plain
one serves it (Last-Modified, no Cache-Control, the Content-Security-Policy
that docs/web.md gives servers), and a browser engine on the page, driven
at the places of the window's design."""

import functools
import http.server
import io
import math
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from PIL import Image

from web_browsers import Chromium

PAGE = None  # the folder scripts/web installed, set by web_page.py from its command line
DESIGN_CHECK = None  # the desktop tests' colour checker, likewise
SUB_PATH = "tools/velkaris/"
CLIENT = (470, 216)
CONTENT_SECURITY_POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'; "
                           "base-uri 'none'; frame-ancestors 'none'")

# Points in the window's design pixels.
HEAL_BOX = (14, 88)
TEAM_HEAL_CAPTION = (250, 104)
ALL_CENTRE = (420, 168)
RESET_CENTRE = (356, 168)
RESET_FRAME = (330, 161)  # on Reset's white frame, inside its rectangle
COMMAND_FIELD = (236, 201)
INSTRUCTIONS_FIELD = (232, 56)
BACKGROUND = (100, 170)
# The boxes' centres, in the order of their bits.
BOXES = [(left + 6, top + 8) for left in (8, 120, 224, 328) for top in (80, 96, 112, 128, 144)][:18]
POWERS = ["Heal", "Jump", "Speed", "Push", "Pull", "Mind Trick", "Grip", "Lightning", "Rage", "Protect",
          "Absorb", "Team heal", "Team Force", "Drain", "Sense", "Saber Offense", "Saber Defense", "Saber Throw"]
FULL = 262143


def command(total):
    return f'set g_forcePowerDisable "{total}"'


def ticked_in(copied):
    """The powers a copied command ticks."""
    try:
        mask = int(copied.split('"')[1])
    except (IndexError, ValueError):
        return None
    return {power for bit, power in enumerate(POWERS) if mask >> bit & 1}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """As `python3 -m http.server` serves files, and with the page's policy.
    With `fallback`, a missing file is answered with the site's index.html
    and 200, as single-page sites' servers are often set up."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def __init__(self, *arguments, fallback=False, log=None, held=None, **named):
        self.fallback = fallback
        self.log = log
        self.held = held
        super().__init__(*arguments, **named)

    def log_message(self, *_):
        pass

    def end_headers(self):
        self.send_header("Content-Security-Policy", CONTENT_SECURITY_POLICY)
        super().end_headers()

    def send_head(self):
        if self.log is not None:
            self.log.append((self.path, self.headers.get("If-Modified-Since")))
        path = self.translate_path(self.path)
        if self.held is not None and os.path.basename(path) in self.held[0]:
            self.held[1].wait(120)
        if self.fallback and not os.path.exists(path):
            index = os.path.join(os.path.dirname(path), "index.html")
            with open(index, "rb") as file:
                body = file.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return io.BytesIO(body)
        return super().send_head()


class PortalHandler(http.server.BaseHTTPRequestHandler):
    """A captive portal's answer to every request: its own sign-in page, as 200."""

    def log_message(self, *_):
        pass

    def do_GET(self):
        body = b"<!doctype html><title>Sign in to the network</title><p>Accept the terms to go on."
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def dated(folder, days_old):
    """Every file in `folder` last modified `days_old` days ago, as a build
    dated by its commit is."""
    when = time.time() - days_old * 86400
    for root, _, files in os.walk(folder):
        for name in files:
            os.utime(os.path.join(root, name), (when, when))


class Served:
    """The page under each of `paths` of a local static server on a free
    port, without the files named in `missing`, its files `days_old` days
    old; `offline()` ends the server, as the network goes. The files named in
    `held` are answered only once `release()` is called, as over a slow network."""

    def __init__(self, missing=(), paths=(SUB_PATH,), days_old=0, fallback=False, page=None, held=()):
        self.missing, self.paths, self.days_old, self.fallback = missing, paths, days_old, fallback
        self.page = page or PAGE
        self.requests = []
        self.server = None
        self.silent = None
        self.held = (set(held), threading.Event())

    def release(self):
        self.held[1].set()

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="web-page.")
        for path in self.paths:
            self.put(path, self.page)
            for name in self.missing:
                os.remove(os.path.join(self.root, path, name))
        handler = functools.partial(PageHandler, directory=self.root, fallback=self.fallback, log=self.requests,
                                    held=self.held)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = f"{self.origin}/{self.paths[0]}"
        return self

    def put(self, path, page, days_old=None):
        """`page`'s files, as a release puts them, under `path`."""
        here = os.path.join(self.root, path)
        shutil.rmtree(here, ignore_errors=True)
        shutil.copytree(page, here)
        dated(here, self.days_old if days_old is None else days_old)
        return here

    def offline(self):
        self.release()
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def silence(self):
        """The server gone and its port taking connections that are never
        answered, as behind a captive portal or on a network that drops
        every packet after the handshake."""
        port = self.server.server_address[1]
        self.offline()
        self.silent = socket.socket()
        self.silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.silent.bind(("127.0.0.1", port))
        self.silent.listen(64)  # the kernel completes each handshake; nothing reads or answers

    def behind_portal(self):
        """The server gone and its port answering every request with a
        captive portal's sign-in page, as a hotel's network does before its
        terms are accepted."""
        port = self.server.server_address[1]
        self.offline()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), PortalHandler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def __exit__(self, *_):
        self.offline()
        if self.silent:
            self.silent.close()
        shutil.rmtree(self.root, ignore_errors=True)


def until(condition, seconds=60, what="the page"):
    deadline = time.monotonic() + seconds
    while not (found := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {seconds} s")
        time.sleep(0.1)
    return found


# True once the program runs: its timer has written the command into Text1.
RUNNING = "const f = document.getElementById('Text1'); return !!f && f.value.startsWith('set g_forcePowerDisable')"


class Browser:
    """A browser engine at a device pixel ratio, on the page; with `device`
    (width, height), as the engine presents a phone or tablet of that size;
    with `fonts`, the user's font sizes in CSS pixels ({"minimum": 16},
    {"default": 24}), as set in the browser's settings.
    Points are in the window's design pixels, wherever and at whatever size
    the page shows the window."""

    def __init__(self, served, ratio=1, device=None, engine=Chromium, url=None, fonts=None, running=True):
        self.ratio = ratio
        self.engine = engine(ratio, fonts)
        self.url = url or served.url
        try:
            if device:
                self.turn(device)
            self.load(running=running)
        except BaseException:
            self.engine.close()
            raise

    @property
    def driver(self):
        """Chromium's own driver, for what only its DevTools show."""
        return self.engine.driver

    def load(self, url=None, running=True):
        """The page opened, and with `running`, its program running."""
        self.engine.open(url or self.url)
        if running:
            self.wait_running()

    def wait_running(self):
        until(lambda: self.script(RUNNING), what="the program running")

    def script(self, body, *arguments):
        return self.engine.script(body, *arguments)

    def turn(self, device):
        """The emulated device at `device` (width, height), as one turned to it."""
        self.engine.emulate(*device, self.ratio)
        time.sleep(0.5)

    def rect(self, selector):
        return self.script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                           "return {left: r.left, right: r.right, top: r.top, bottom: r.bottom,"
                           "        width: r.width, height: r.height}", selector)

    def window_on_page(self):
        return self.rect("#Form1")

    def on_page(self, point):
        drawn = self.window_on_page()
        scale = drawn["width"] / CLIENT[0]
        return drawn["left"] + point[0] * scale, drawn["top"] + point[1] * scale

    def tap(self, point):
        """A finger's tap at a point of the window's design."""
        self.engine.tap_at(*self.on_page(point))
        time.sleep(0.2)

    def click(self, point):
        self.engine.click_at(*self.on_page(point))
        time.sleep(0.2)

    def typing_focused(self):
        """Whether the focus is on an element that takes typing, for which a
        phone opens its keyboard."""
        return self.script(
            "const e = document.activeElement;"
            "return !!e && e.inputMode !== 'none' &&"
            "  (e.isContentEditable || (e.matches('input[type=text], textarea') && !e.readOnly && !e.disabled))")

    def close(self):
        self.engine.close()

    def keys(self, modifier, key):
        self.engine.press(modifier, key)
        time.sleep(0.2)

    def key(self, key):
        self.engine.press(None, key)
        time.sleep(0.1)

    def focused(self):
        return self.script("return document.activeElement && document.activeElement.id")

    def clipboard(self):
        return self.engine.clipboard()

    def copied_command(self, touch=False):
        self.tap(COMMAND_FIELD) if touch else self.click(COMMAND_FIELD)
        self.keys("\ue009", "a")
        time.sleep(0.1)  # a hundred ticks of the field's timer
        self.keys("\ue009", "c")
        time.sleep(0.3)
        return self.clipboard()

    def paste(self, text):
        """Puts `text` on the clipboard and presses the paste key."""
        self.engine.offer(text)
        self.engine.paste_key()
        time.sleep(0.5)

    def note(self):
        """The note's words while it shows, else None."""
        return self.script("const n = document.getElementById('Notice');"
                           "return n.hidden || !n.getClientRects().length ? null : n.textContent")

    def window_shot(self):
        """The window as shown, cut from a picture of the whole viewport at
        the device's pixels: an engine's own picture of an element may start
        a pixel early."""
        drawn = self.window_on_page()
        page = Image.open(io.BytesIO(self.engine.page_shot()))
        ratio = page.width / self.script("return innerWidth")
        edges = [math.floor(edge * ratio + 0.5) for edge in
                 (drawn["left"], drawn["top"], drawn["right"], drawn["bottom"])]
        return page.crop(edges)

    def design_check(self, what="browser", scale=1):
        """The desktop tests' colour checker's answer on a screenshot of the
        window, shown at `scale` times its size: the design, its check boxes
        as the browser draws them; or with "note", the share of the window's
        middle that a note covers. A caption is never cut off at its box's
        edge: clipped_captions checks it on the elements."""
        with tempfile.NamedTemporaryFile(suffix=".png") as shot:
            self.window_shot().save(shot.name)
            checked = subprocess.run([DESIGN_CHECK, shot.name, str(self.ratio * scale), what],
                                     capture_output=True, text=True)
        assert checked.returncode in (0, 1), checked.stderr
        return checked.stdout.strip()

    def overflowing(self):
        """The window's elements whose text runs past their box, as a caption
        into the next column or past a frame."""
        return self.script(
            "return [...document.querySelectorAll('#Form1 > *')].filter(e => e.getClientRects().length &&"
            "  (e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight)).map(e => e.textContent || e.id)")

    def clipped_captions(self):
        """The boxes whose caption the page cuts off."""
        return self.script(
            "return [...document.querySelectorAll('#Form1 label')].filter(label =>"
            "  label.scrollWidth > label.clientWidth && getComputedStyle(label).overflowX !== 'visible')"
            "  .map(label => label.textContent)")


class OnePage:
    """A test class's one page in ENGINE, opened once for its tests."""

    ENGINE = Chromium

    @classmethod
    def setUpClass(cls):
        cls.served = Served().__enter__()
        try:
            cls.browser = Browser(cls.served, engine=cls.ENGINE)
        except BaseException:
            cls.served.__exit__()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.served.__exit__()
