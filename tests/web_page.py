#!/usr/bin/python3
"""The web page in each browser engine its users have (tests/web_browsers.py:
Chromium, Firefox ESR, WebKitGTK), served from a local server under a
sub-path, as any static server would. Run by scripts/web --test, on a
private X server (tests/desktop_session) for Firefox's and WebKit's windows:
    /usr/bin/python3 tests/web_page.py PAGE_FOLDER DESIGN_CHECK TEXT_EDITOR
DESIGN_CHECK is the desktop tests' colour checker for a screenshot,
TEXT_EDITOR their Qt text editor, which text is dragged out of. What a
user does is tested in every engine (the classes ending in its name); what
only Chromium's DevTools can show (its accessibility tree, installability,
its mobile emulation's touch) in Chromium; phones and tablets also in
Firefox's responsive viewport."""

import functools
import http.server
import io
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from urllib.parse import urlparse

from PIL import Image
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import web_browsers
from web_browsers import ENGINES, Chromium, Firefox

PAGE = None  # the folder scripts/web installed, from the command line
DESIGN_CHECK = None  # the checker's path, from the command line
SUB_PATH = "tools/velkaris/"
CLIENT = (470, 216)

# Points in the window's design pixels.
HEAL_BOX = (14, 88)
TEAM_HEAL_CAPTION = (250, 104)
ALL_CENTRE = (420, 168)
RESET_CENTRE = (356, 168)
COMMAND_FIELD = (236, 201)
INSTRUCTIONS_FIELD = (232, 56)
BACKGROUND = (100, 170)


def command(total):
    return f'set g_forcePowerDisable "{total}"'


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *_):
        pass

    def end_headers(self):
        # Kept by the browser's HTTP cache, a file would start the page offline without the service worker.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Served:
    """The page under SUB_PATH of a local static server on a free port,
    without the files named in `missing`."""

    def __init__(self, missing=()):
        self.missing = missing

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="web-page.")
        os.makedirs(os.path.join(self.root, os.path.dirname(SUB_PATH.rstrip("/"))))
        shutil.copytree(PAGE, os.path.join(self.root, SUB_PATH))
        for name in self.missing:
            os.remove(os.path.join(self.root, SUB_PATH, name))
        handler = functools.partial(QuietHandler, directory=self.root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = f"{self.origin}/{SUB_PATH}"
        return self

    def __exit__(self, *_):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.root, ignore_errors=True)


def chromium(environment=None):
    """Headless Chromium's driver; `environment` is handed to the program as
    a shell would hand it environment variables."""
    driver = Chromium().driver
    if environment:
        # The page hands its loader's settings to the program's entry function,
        # which velkaris.js declares: wrapped as it is declared, before the page runs.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            let entry;
            Object.defineProperty(window, "velkaris_entry", {configurable: true,
                get: () => entry && (config => { config.qt.environment = %s; return entry(config); }),
                set: declared => { entry = declared; }});""" % json.dumps(environment)})
    return driver


def said_on_the_page(driver):
    """The page's own sentence once it says one instead of showing the window."""
    WebDriverWait(driver, 60).until(lambda d: d.execute_script(
        "const s = document.getElementById('status');"
        "return !s.hidden && !s.textContent.startsWith('Loading')"))
    return driver.find_element("id", "status").text


# What the service worker keeps, so that the page starts with no network.
KEPT = ["", "velkaris.js", "velkaris.wasm", "qtloader.js", "manifest.webmanifest",
        "velkaris-16.png", "velkaris-32.png", "velkaris-192.png", "velkaris-512.png"]


def kept_files(engine, cache_names=False):
    """The URLs the page's caches hold, once its service worker is ready; or the caches' names."""
    return engine.script_async(
        "const done = arguments[1];"
        "navigator.serviceWorker.ready.then(() => caches.keys()).then(names => arguments[0] ? done(names)"
        "  : Promise.all(names.map(name => caches.open(name).then(cache => cache.keys())))"
        "      .then(kept => done(kept.flat().map(request => request.url))))"
        "  .catch(error => done('' + error));", cache_names)


def until(condition, seconds=60, what="the page"):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {seconds} s")
        time.sleep(0.1)


class Browser:
    """A browser engine at a device pixel ratio, on the page, its window
    shown; with `device` (width, height), as the engine presents a phone or
    tablet of that size: touch, and the page's viewport settings. Points
    are in the window's design pixels, wherever and at whatever size the
    page draws the window."""

    def __init__(self, served, ratio=1, device=None, engine=Chromium):
        self.ratio = ratio
        self.engine = engine(ratio)
        self.url = served.url
        try:
            if device:
                self.turn(device)
            self.load()
        except BaseException:
            self.engine.close()
            raise

    @property
    def driver(self):
        """Chromium's own driver, for what only its DevTools show."""
        return self.engine.driver

    def load(self):
        self.engine.open(self.url)
        self.wait_shown()

    def wait_shown(self):
        until(lambda: self.engine.script("return !document.getElementById('fit').hidden"),
              what="the window shown")
        time.sleep(1)  # the first frames after the window shows

    def script(self, body, *arguments):
        return self.engine.script(body, *arguments)

    def turn(self, device):
        """The emulated device at `device` (width, height), as one turned to it."""
        self.engine.emulate(*device, self.ratio)
        time.sleep(0.5)

    def screen_rect(self):
        return self.script("const r = document.getElementById('screen').getBoundingClientRect();"
                           "return {x: r.x, y: r.y, width: r.width, height: r.height}")

    def window_on_page(self):
        """Where the window is drawn, in the page's CSS pixels: Qt's element for it."""
        return self.script(
            "const r = document.getElementById('screen').firstElementChild.shadowRoot"
            "  .querySelector('.qt-window').getBoundingClientRect();"
            "return {left: r.left, right: r.right, top: r.top, width: r.width, height: r.height}")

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
        """Whether the focus is on an element that takes typing and asks for
        a keyboard, for which a phone opens its keyboard."""
        return self.script(
            "let e = document.activeElement;"
            "while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;"
            "return !!e && e.inputMode !== 'none' &&"
            "  (e.isContentEditable || (e.matches('input, textarea') && !e.readOnly && !e.disabled))")

    def close(self):
        self.engine.close()

    def keys(self, modifier, key):
        self.engine.press(modifier, key)
        time.sleep(0.2)

    def clipboard(self):
        return self.engine.clipboard()

    def copied_command(self, touch=False):
        self.tap(COMMAND_FIELD) if touch else self.click(COMMAND_FIELD)
        self.keys(Keys.CONTROL, "a")
        self.keys(Keys.CONTROL, "c")
        time.sleep(0.3)
        return self.clipboard()

    def paste(self, text):
        """Puts `text` on the clipboard and presses the paste key."""
        self.engine.offer(text)
        self.engine.paste_key()
        time.sleep(0.5)

    def window_shot(self):
        """The window as drawn, cut from a picture of the whole viewport at
        the device's pixels: an engine's own picture of an element may start
        a pixel early."""
        drawn = self.window_on_page()
        page = Image.open(io.BytesIO(self.engine.page_shot()))
        ratio = page.width / self.script("return innerWidth")
        edges = [math.floor(edge * ratio + 0.5) for edge in
                 (drawn["left"], drawn["top"], drawn["right"], drawn["top"] + drawn["height"])]
        return page.crop(edges)

    def design_check(self, *what, scale=1):
        """The desktop tests' colour checker's answer on a screenshot of the
        window, drawn at `scale` times its size."""
        with tempfile.NamedTemporaryFile(suffix=".png") as shot:
            self.window_shot().save(shot.name)
            checked = subprocess.run([DESIGN_CHECK, shot.name, str(self.ratio * scale), *what],
                                     capture_output=True, text=True)
        assert checked.returncode in (0, 1), checked.stderr
        return checked.stdout.strip()


class UserPaths:
    """What a user does on the page, in the engine ENGINE: one class of
    these per engine follows."""

    ENGINE = None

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

    def test_window_centred_at_its_size(self):
        browser = self.browser
        self.assertEqual(browser.script("return document.title"), "Velkaris")
        rect = browser.screen_rect()
        self.assertEqual((rect["width"], rect["height"]), CLIENT)
        width = browser.script("return window.innerWidth")
        self.assertAlmostEqual(rect["x"] + rect["width"] / 2, width / 2, delta=1)

    def test_only_its_own_host_and_nothing_stored(self):
        browser = self.browser
        fetched = browser.script(
            "return performance.getEntriesByType('resource').map(e => e.name).concat([location.href])")
        self.assertTrue(any(url.endswith("velkaris.wasm") for url in fetched), fetched)
        for url in fetched:
            self.assertEqual(f"{urlparse(url).scheme}://{urlparse(url).netloc}", self.served.origin, url)
            self.assertTrue(urlparse(url).path.startswith("/" + SUB_PATH), url)
        stored = browser.script("return [localStorage.length, sessionStorage.length, document.cookie]")
        self.assertEqual(stored, [0, 0, ""])
        # The one thing kept: the page's own files, for starting offline (InstalledApp).
        self.assertEqual(set(kept_files(browser.engine)), {self.served.url + name for name in KEPT})
        icon = browser.script("return document.querySelector('link[rel=icon]').getAttribute('href')")
        self.assertFalse(urlparse(icon).scheme or icon.startswith("/"), icon)

    def test_design_on_screen(self):
        self.browser.click(BACKGROUND)
        self.assertEqual(self.browser.design_check(), "")

    def test_paste(self):
        """The paste key onto the window, whatever has the focus there; the
        command field, focused, takes the paste into itself."""
        browser = self.browser
        cases = [
            ("on a fresh page, nothing clicked", browser.load, command(8256), "8256", False),
            ("a console line, after a click on a box", lambda: browser.click(HEAL_BOX), command(64), "64", False),
            ("after a click on a box, then on ALL", lambda: (browser.click(HEAL_BOX), browser.click(ALL_CENTRE)),
             command(2), "2", False),
            ("text without a mask: refused, and a note says why", lambda: browser.click(HEAL_BOX),
             "Grip and Drain", "3", True),
            ("a server configuration's line, the note gone", lambda: browser.click(HEAL_BOX),
             "seta g_forcePowerDisable 8256 // Grip, Drain", "8256", False),
        ]
        for name, before, text, total, noted in cases:
            with self.subTest(name):
                before()
                browser.paste(text)
                covered = float(browser.design_check("note"))
                self.assertGreater(covered, 0.5) if noted else self.assertLess(covered, 0.05)
                self.assertEqual(browser.copied_command(), command(total))

    def test_paste_into_a_text_field(self):
        """A text field with the focus takes the paste as typing, not as a mask."""
        browser = self.browser
        browser.click(RESET_CENTRE)
        browser.click(INSTRUCTIONS_FIELD)
        browser.keys(Keys.CONTROL, "a")
        browser.paste("64")
        self.assertLess(float(browser.design_check("note")), 0.05)
        browser.engine.offer("what the clipboard held since")
        browser.click(INSTRUCTIONS_FIELD)
        browser.keys(Keys.CONTROL, "a")
        browser.keys(Keys.CONTROL, "c")
        time.sleep(0.3)
        self.assertEqual(browser.clipboard(), "64")
        self.assertEqual(browser.copied_command(), command(0))

    def test_licences_linked(self):
        browser = self.browser
        href = browser.script("return [...document.links].find(a => a.textContent === 'Licences and sources').href")
        text, files = browser.engine.script_async(
            "const done = arguments[1];"
            "fetch(arguments[0]).then(r => r.text()).then(text => Promise.all("
            "  [...new Set(text.match(/[A-Za-z0-9/.-]+[.]txt/g))].map(name =>"
            "    fetch(new URL(name, arguments[0])).then(r => [name, r.status]))).then(found => done([text, found])),"
            "  error => done(['' + error, []]));", href)
        self.assertIn("GNU Lesser General Public License", text)
        self.assertEqual([name for name, status in files if status != 200], [])
        self.assertLessEqual({"Velkaris.txt", "Qt/LGPL-3.0.txt", "Qt/GPL-3.0.txt", "Qt/copyright.txt",
                              "Liberation-Sans.txt", "emscripten.txt"}, {name for name, _ in files})

    def test_text_dropped(self):
        """Text dragged in from another program: the browser lets the page read
        it only at the drop, where a mask ticks and other text is refused."""
        browser = self.browser
        cases = [
            ("a console line", command(64), "64", False),
            ("text without a mask", "Grip and Drain", "64", True),
        ]
        browser.click(RESET_CENTRE)
        for name, text, total, noted in cases:
            with self.subTest(name):
                kept = browser.engine.drop(*browser.on_page(BACKGROUND), text)
                self.assertEqual(kept, text)  # a copy, never a move
                covered = float(browser.design_check("note"))
                self.assertGreater(covered, 0.5) if noted else self.assertLess(covered, 0.05)
                self.assertEqual(browser.copied_command(), command(total))

    def test_user_paths(self):
        browser = self.browser
        cases = [
            ("a click on Heal's box", lambda: browser.click(HEAL_BOX), "1"),
            ("a click on Team heal's caption", lambda: browser.click(TEAM_HEAL_CAPTION), "2049"),
            ("ALL by a click", lambda: browser.click(ALL_CENTRE), "262143"),
            ("Reset by a click", lambda: browser.click(RESET_CENTRE), "0"),
            ("Alt+A", lambda: browser.keys(Keys.ALT, "a"), "262143"),
            ("Alt+R", lambda: browser.keys(Keys.ALT, "r"), "0"),
        ]
        browser.click(RESET_CENTRE)  # whatever an earlier test left ticked
        for name, step, total in cases:
            with self.subTest(name):
                step()
                self.assertEqual(browser.copied_command(), command(total))


for _engine in ENGINES:
    globals()["UserPaths" + _engine.NAME] = type("UserPaths" + _engine.NAME, (UserPaths, unittest.TestCase),
                                                 {"ENGINE": _engine})


POWERS = ["Heal", "Jump", "Speed", "Push", "Pull", "Mind Trick", "Grip", "Lightning", "Rage", "Protect",
          "Absorb", "Team heal", "Team Force", "Drain", "Sense", "Saber Offense", "Saber Defense", "Saber Throw"]


class ReaderPage(unittest.TestCase):
    """What a screen reader gets: Chromium's accessibility tree of the page,
    once the reader has pressed Qt's "Enable Screen Reader" button."""

    @classmethod
    def setUpClass(cls):
        cls.served = Served().__enter__()
        cls.browser = Browser(cls.served)
        cls.qt_element("button.hidden-visually-read-by-screen-reader", "click")
        time.sleep(0.5)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.served.__exit__()

    @classmethod
    def qt_element(cls, selector, method):
        """Calls `method` on the element that Qt's window lays out for `selector`."""
        return cls.browser.driver.execute_script(
            "return document.getElementById('screen').firstElementChild.shadowRoot"
            f".querySelector(arguments[0]).{method}()", selector)

    def tree(self, role):
        """Name, then checked state or value, of each control in the tree with `role`."""
        nodes = self.browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        found = []
        for node in nodes:
            if node.get("ignored") or node.get("role", {}).get("value") != role:
                continue
            state = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}.get("checked")
            found.append((node.get("name", {}).get("value"), state or node.get("value", {}).get("value")))
        return found

    def ticked(self):
        return sorted(name for name, state in self.tree("checkbox") if state == "true")

    def live_region(self):
        """The text of the page's one polite live region in the tree."""
        nodes = self.browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}
        regions = [node for node in nodes if not node.get("ignored") and any(
            p["name"] == "live" and p["value"].get("value") == "polite" for p in node.get("properties", []))]
        self.assertEqual(len(regions), 1, regions)
        words, pending = [], list(regions[0].get("childIds", []))
        while pending:
            node = by_id.get(pending.pop(0))
            if node and node.get("role", {}).get("value") == "StaticText":
                words.append(node.get("name", {}).get("value", ""))
            elif node:
                pending[:0] = node.get("childIds", [])
        return "".join(words)


class ScreenReader(ReaderPage):
    """The window's controls, by name and state."""

    def test_controls_named(self):
        self.assertCountEqual([name for name, _ in self.tree("checkbox")], POWERS)
        self.assertCountEqual([name for name, _ in self.tree("button")], ["ALL", "Reset"])
        self.assertCountEqual([name for name, _ in self.tree("textbox")],
                              ["Console command", "Instructions", "Title", ""])  # "": Qt's input-method field

    def test_states_follow_the_window(self):
        browser = self.browser
        browser.click(RESET_CENTRE)
        self.assertEqual(self.ticked(), [])
        browser.click(HEAL_BOX)
        browser.click(TEAM_HEAL_CAPTION)
        self.assertEqual(self.ticked(), ["Heal", "Team heal"])
        browser.click(ALL_CENTRE)
        self.assertEqual(self.ticked(), sorted(POWERS))
        # Pressed by the reader on its element, not on the window.
        self.qt_element('input[aria-label="Grip"]', "click")
        time.sleep(0.2)
        self.assertEqual(self.ticked(), sorted(set(POWERS) - {"Grip"}))
        self.assertEqual(browser.copied_command(), command(262143 - 64))
        # Unticked by the program, not by a click on the box itself.
        browser.click(RESET_CENTRE)
        self.assertEqual(self.ticked(), [])
        self.qt_element('input[aria-label="Drain"]', "click")
        time.sleep(0.2)
        self.assertEqual(self.ticked(), ["Drain"])


class HeardFromTheCanvas(ReaderPage):
    """What Qt 6.8 draws but tells readers nothing of: the command in its
    field, and the refusal note, heard through the page's live region."""

    def test_command_read_out(self):
        """The command field's element holds the command as the boxes change,
        and keeps its name once Qt writes the field's text inside it."""
        browser = self.browser
        cases = [
            ("a click on Heal's box", lambda: browser.click(HEAL_BOX), 1),
            ("the field focused and its command copied", browser.copied_command, 1),
            ("ALL by a click", lambda: browser.click(ALL_CENTRE), 262143),
            ("Grip pressed by the reader", lambda: self.qt_element('input[aria-label="Grip"]', "click"),
             262143 - 64),
            ("Reset by a click", lambda: browser.click(RESET_CENTRE), 0),
        ]
        for name, step, total in cases:
            with self.subTest(name):
                step()
                time.sleep(0.2)
                self.assertIn(("Console command", command(total)), self.tree("textbox"))

    def test_refusal_note_heard(self):
        browser = self.browser
        browser.click(HEAL_BOX)
        browser.click(HEAL_BOX)  # the focus on a box, out of the command field
        browser.paste("0x40")
        self.assertGreater(float(browser.design_check("note")), 0.5)
        heard = self.live_region()
        self.assertTrue(heard.startswith("The clipboard holds no mask. Paste or drop a number"), heard)
        browser.click(RESET_CENTRE)  # a click ends the note
        self.assertLess(float(browser.design_check("note")), 0.05)
        self.assertEqual(self.live_region(), "")
        # The command's value follows still.
        browser.click(ALL_CENTRE)
        self.assertIn(("Console command", command(262143)), self.tree("textbox"))


class DenserScreen(unittest.TestCase):
    """At device pixel ratio 2 the window keeps its CSS size, is drawn with
    twice the pixels, and takes clicks where its controls are."""

    def test_ratio_2(self):
        with Served() as served:
            browser = Browser(served, ratio=2)
            try:
                self.assertEqual(browser.driver.execute_script("return window.devicePixelRatio"), 2)
                rect = browser.screen_rect()
                self.assertEqual((rect["width"], rect["height"]), CLIENT)
                self.assertEqual(browser.window_shot().size, (CLIENT[0] * 2, CLIENT[1] * 2))
                self.assertEqual(browser.design_check(), "")
                browser.click(TEAM_HEAL_CAPTION)
                self.assertEqual(browser.copied_command(), command("2048"))
            finally:
                browser.close()


# The boxes' centres in the window's design, in the order of their bits.
BOXES = [(left + 6, top + 8) for left in (8, 120, 224, 328) for top in (80, 96, 112, 128, 144)][:18]


class Touch:
    """Phones and tablets, as ENGINE presents them (Chromium's mobile
    emulation, Firefox's responsive viewport): a window wider than the
    screen shrinks to the page's width, never past its own size, turned
    either way; a finger's tap lands on the control under it."""

    ENGINE = None

    DEVICES = [
        # name, CSS pixels across and down, device pixel ratio
        ("a phone held upright", (390, 844), 3),
        ("a tablet held upright", (768, 1024), 2),
    ]

    def softened(self, found, scale):
        """The colour checks' complaints, but for those that only say that
        Firefox, shrinking the window, filters a frame's one-pixel edge more
        softly than Chromium does: most of its white is there."""
        if self.ENGINE is not Firefox or scale == 1:
            return found
        return "\n".join(line for line in found.splitlines()
                         if not re.fullmatch(r"(top|bottom|left|right) of a frame at .*: 0\.[89]\d*", line))

    def assert_fitted(self, browser, width):
        scale = min(1, width / CLIENT[0])
        drawn = browser.window_on_page()
        page = browser.script(
            "return [innerWidth, document.documentElement.scrollWidth, visualViewport.scale]")
        self.assertEqual(page[0], width)  # the page is not zoomed out to make room
        self.assertLessEqual(page[1], page[0], "the page scrolls sideways")
        self.assertEqual(page[2], 1)  # nor zoomed in
        self.assertGreaterEqual(drawn["left"], 0)
        self.assertLessEqual(drawn["right"], width)
        self.assertAlmostEqual(drawn["width"], CLIENT[0] * scale, delta=0.5)
        self.assertAlmostEqual(drawn["height"], CLIENT[1] * scale, delta=0.5)

    def assert_every_box_by_a_tap(self, browser, total):
        for box in BOXES:
            browser.tap(box)
            self.assertFalse(browser.typing_focused(), "a tap on a box would open the keyboard")
        copied = browser.copied_command(touch=True)
        ticked = {power for bit, power in enumerate(POWERS)
                  if copied.startswith(command("")[:-1]) and (int(copied.split('"')[1]) >> bit) & 1}
        missed = set(POWERS) - ticked if total else ticked
        self.assertEqual(copied, command(total), "out of reach: " + ", ".join(sorted(missed)))

    def test_devices(self):
        for name, (width, height), ratio in self.DEVICES:
            with self.subTest(name), Served() as served:
                browser = Browser(served, ratio, device=(width, height), engine=self.ENGINE)
                try:
                    with open(os.path.join(os.path.dirname(PAGE), f"web-{self.ENGINE.NAME}-{width}.png"), "wb") as shot:
                        shot.write(browser.engine.page_shot())
                    with self.subTest(name, check="fitted"):
                        self.assert_fitted(browser, width)
                    with self.subTest(name, check="colours"):
                        scale = browser.window_on_page()["width"] / CLIENT[0]
                        self.assertEqual(self.softened(browser.design_check(scale=scale), scale), "")
                    with self.subTest(name, check="a refusal note over the window, ended by a tap"):
                        scale = browser.window_on_page()["width"] / CLIENT[0]
                        browser.tap(HEAL_BOX)
                        browser.tap(HEAL_BOX)  # the focus on a box, out of the command field
                        browser.paste("0x40")
                        self.assertGreater(float(browser.design_check("note", scale=scale)), 0.5)
                        browser.tap(BACKGROUND)
                        self.assertLess(float(browser.design_check("note", scale=scale)), 0.05)
                    with self.subTest(name, check="every box ticked by a tap"):
                        self.assert_every_box_by_a_tap(browser, 262143)
                    with self.subTest(name, check="fitted still, the command field tapped"):
                        self.assert_fitted(browser, width)
                    browser.turn((height, width))
                    with self.subTest(name, check="turned, fitted"):
                        self.assert_fitted(browser, height)
                    with self.subTest(name, check="turned, every box unticked by a tap"):
                        self.assert_every_box_by_a_tap(browser, 0)
                finally:
                    browser.close()


for _engine in (Chromium, Firefox):
    globals()["Touch" + _engine.NAME] = type("Touch" + _engine.NAME, (Touch, unittest.TestCase), {"ENGINE": _engine})


class InstalledApp(unittest.TestCase):
    """Once opened, the page can be installed as an app and starts with no
    network; a new build's files replace the kept ones at the next load."""

    def test_installable_and_offline(self):
        served = Served().__enter__()
        browser = Browser(served)
        try:
            driver = browser.driver
            self.assertEqual(len(kept_files(browser.engine)), len(KEPT))
            self.assertEqual(driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"], [])
            manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
            self.assertEqual(manifest["errors"], [])
            self.assertIn('"display": "standalone"', manifest["data"])

            # A new build on the server: its page, and a service worker that names another cache.
            page = os.path.join(served.root, SUB_PATH)
            for name, old, new in (("index.html", "<title>Velkaris</title>", "<title>Velkaris (new build)</title>"),
                                   ("service-worker.js", 'const CACHE = "velkaris-', 'const CACHE = "velkaris-new-')):
                with open(os.path.join(page, name), encoding="utf-8") as file:
                    text = file.read()
                self.assertIn(old, text)
                with open(os.path.join(page, name), "w", encoding="utf-8") as file:
                    file.write(text.replace(old, new))
            driver.refresh()
            WebDriverWait(driver, 60).until(lambda d: d.title == "Velkaris (new build)")
            until(lambda: [n.startswith("velkaris-new-") for n in kept_files(browser.engine, True)] == [True],
                  30, "the new build's cache")

            # The network gone: the server ends, and the page starts from what was kept.
            served.__exit__()
            driver.refresh()
            WebDriverWait(driver, 60).until(
                lambda d: d.execute_script("return !document.getElementById('fit').hidden")
                or not d.find_element("id", "status").text.startswith("Loading"))
            self.assertTrue(driver.execute_script("return !document.getElementById('fit').hidden"),
                            driver.find_element("id", "status").text)
            self.assertEqual(driver.title, "Velkaris (new build)")
            time.sleep(1)
            browser.click(HEAL_BOX)
            self.assertEqual(browser.copied_command(), command(1))
        finally:
            browser.close()
            served.__exit__()


class FailedStart(unittest.TestCase):
    """A start that cannot succeed says so on the page, in plain words."""

    def test_sentences(self):
        cases = [
            # As an old browser, or one whose administrator turned WebAssembly off.
            ("a browser without WebAssembly", (), "delete window.WebAssembly;", None,
             "This browser cannot run WebAssembly"),
            ("a server that lacks the program's .wasm", ("velkaris.wasm",), "", None,
             "Velkaris could not start in this browser:"),
            ("Qt's platform failing inside the program", (), "", {"QT_QPA_PLATFORM": "nowhere"},
             "Velkaris could not start in this browser: it ended before showing its window."),
        ]
        for name, missing, before_the_page, environment, sentence in cases:
            with self.subTest(name), Served(missing) as served:
                driver = chromium(environment=environment)
                try:
                    if before_the_page:
                        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_the_page})
                    driver.get(served.url)
                    said = said_on_the_page(driver)
                    self.assertTrue(said.startswith(sentence), said)
                    self.assertNotIn("DISPLAY", said)
                    self.assertFalse(driver.find_element("id", "screen").is_displayed())
                finally:
                    driver.quit()


if __name__ == "__main__":
    PAGE, DESIGN_CHECK, web_browsers.TEXT_EDITOR = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
