"""The browser engines the page is tested in, each through its own
automation, behind one set of steps (Engine):
- Chromium, headless, through ChromeDriver and its DevTools protocol;
- Firefox ESR, on the tests' X server, through the WebDriver BiDi built into
  it (Debian has no geckodriver);
- WebKitGTK's MiniBrowser, on the tests' X server, through WebKitWebDriver.
Firefox and WebKit share the X server's clipboard, which the steps read and
fill with xclip as another program would, and take text dragged in by the X
server's pointer out of a Qt program; headless Chromium has a clipboard of
its own, reached through the page, and takes drags through DevTools."""

import base64
import glob
import inspect
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import websocket
from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.webkitgtk.service import Service as WebKitService
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder

from x11_windows import find_window

AS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
TEXT_EDITOR = None  # the tests' Qt text editor (tests/text_editor.cpp), named by the tests


def xdotool(*arguments):
    return subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True, check=True,
                          timeout=30).stdout


class Engine:
    """One browser on one page. Points are in the page's CSS pixels, from
    the top-left corner of the viewport."""

    NAME = ""

    def script(self, body, *arguments):
        """What the function `body` returns, called with `arguments`."""
        raise NotImplementedError

    def script_async(self, body, *arguments):
        """The value that the function `body` hands its last argument, a callback."""
        raise NotImplementedError

    def open(self, url):
        raise NotImplementedError

    def reload(self):
        """The page loaded again, as the browser's Reload does."""
        raise NotImplementedError

    def click_at(self, x, y):
        raise NotImplementedError

    def tap_at(self, x, y):
        """A finger's tap, as a touch screen sends it."""
        raise NotImplementedError

    def press(self, modifier, key):
        """`key` with `modifier` held (a WebDriver key code), or alone with None."""
        raise NotImplementedError

    def page_shot(self):
        """A PNG of the whole viewport."""
        raise NotImplementedError

    def offer(self, text):
        """Puts `text` on the clipboard, as another program copies it."""
        subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=text, text=True, check=True, timeout=10)

    def clipboard(self):
        read = subprocess.run(["xclip", "-selection", "clipboard", "-out"], capture_output=True, text=True,
                              timeout=10)
        return read.stdout if read.returncode == 0 else ""

    def paste_key(self):
        """The paste key, as the keyboard sends it."""
        self.press("\ue009", "v")

    # The X keycodes of the keys at these places, on any layout.
    X_KEYCODES = {"KeyQ": 24, "KeyA": 38, "KeyR": 27}

    def alt_key(self, layout, key, code):
        """Alt and the key at `code`'s place, which types `key` on the XKB
        layout `layout`: the X server's own key, on the layout set by
        setxkbmap as a user sets it (reset(), after, sets it back)."""
        subprocess.run(["setxkbmap", layout], check=True, timeout=10)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", f"alt+{self.X_KEYCODES[code]}")

    def reset_keyboard(self):
        subprocess.run(["setxkbmap", "us"], check=True, timeout=10)

    def shift_insert(self):
        """Shift+Insert by the X server's own keys."""
        xdotool("key", "--clearmodifiers", "shift+Insert")

    def x_click_at(self, x, y):
        """A click by the X server's own pointer, which also gives the
        browser's window the keyboard."""
        left, top = self.viewport_on_screen()
        xdotool("mousemove", "--sync", round(left + x), round(top + y))
        xdotool("click", 1)

    def drop(self, x, y, text=None, file=None):
        """`text` dragged out of another program, the tests' Qt text editor,
        or `file` out of its file view (as from a file manager), and let go
        at (x, y) by the X server's own pointer: the browser hears it over
        XDND, as from any program. Returns what the editor holds afterwards
        (the file view: the folder's files)."""
        left, top = self.viewport_on_screen()
        editor = subprocess.Popen([TEXT_EDITOR, *(["--file", file] if file else [text])], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        try:
            window = find_window("--name", "^Text editor$")
            assert window, f"the text editor showed no window (it exited with {editor.poll()})"
            # Low on the screen, clear of the page, raised over the browser.
            xdotool("windowmove", "--sync", window, 40, 1040)
            xdotool("windowactivate", "--sync", window)
            time.sleep(0.3)  # the file view lists its folder
            # Pressed on the selected text or the first file, pulled out past the drag distance.
            xdotool("mousemove", "--window", window, "--sync", 30, 10)
            xdotool("mousedown", 1)
            for step in (2, 6, 18):
                xdotool("mousemove_relative", "--sync", step * 2, step)
                time.sleep(0.05)
            # On over the page as a hand moves, in steps: WebKit reads the
            # drag's data on entering and answers a move only after that.
            target = round(left + x), round(top + y)
            for offset in range(-20, 1, 4):
                xdotool("mousemove", "--sync", target[0] + offset, target[1])
                time.sleep(0.15)
            time.sleep(0.3)
            xdotool("mouseup", 1)
            time.sleep(0.5)
        finally:
            kept = editor.communicate(timeout=10)[0]  # the editor prints what it holds as its input closes
        return kept

    def viewport_on_screen(self):
        """The viewport's top-left corner on the X screen, as a pointer
        moved over the browser's window finds it."""
        self.script("window.testPointer = null;"
                    "addEventListener('mousemove', e => { testPointer = [e.screenX - e.clientX, e.screenY - e.clientY]; },"
                    "                 {capture: true, once: true});")
        for point in ((800, 500), (801, 501)):
            xdotool("mousemove", "--sync", *point)
            time.sleep(0.2)
        found = self.script("return testPointer")
        assert found, f"{self.NAME}: no pointer move reached the page at the screen's middle"
        return found

    def emulate(self, width, height, ratio):
        """A phone's or tablet's screen of `width` by `height` CSS pixels at `ratio`, with touch."""
        raise NotImplementedError(f"{self.NAME} is not asked to emulate a device")

    def close(self):
        raise NotImplementedError


class SeleniumEngine(Engine):
    """A browser driven through classic WebDriver, by Selenium."""

    driver = None

    def open(self, url):
        self.driver.get(url)

    def reload(self):
        self.driver.refresh()

    def script(self, body, *arguments):
        return self.driver.execute_script(body, *arguments)

    def script_async(self, body, *arguments):
        return self.driver.execute_async_script(body, *arguments)

    def click_at(self, x, y):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(round(x), round(y)).click()
        actions.perform()

    def press(self, modifier, key):
        if modifier is None:
            ActionChains(self.driver).send_keys(key).perform()
        else:
            ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def page_shot(self):
        return self.driver.get_screenshot_as_png()

    def close(self):
        self.driver.quit()


class Chromium(SeleniumEngine):
    """Headless Chromium. A desktop Chromium turns Ctrl+V into its paste
    command in its own keyboard handling, which headless Chromium leaves
    out: the DevTools protocol hands the command over with the key."""

    NAME = "Chromium"

    def __init__(self, ratio=1, fonts=None):
        options = webdriver.ChromeOptions()
        if fonts:
            options.add_experimental_option("prefs", {f"webkit.webprefs.{kind}_font_size": pixels
                                                      for kind, pixels in fonts.items()})
        flags = ["--headless=new", "--disable-gpu", "--window-size=800,500", f"--force-device-scale-factor={ratio}",
                 "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"]
        for argument in flags + (["--no-sandbox"] if AS_ROOT else []):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=ChromeService("/usr/bin/chromedriver"), options=options)

    def cdp(self, command, **parameters):
        return self.driver.execute_cdp_cmd(command, parameters)

    def open(self, url):
        origin = re.match(r"[a-z]+://[^/]+", url)
        if origin:  # about:blank has none
            self.cdp("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"],
                     origin=origin.group(0))
        super().open(url)

    def tap_at(self, x, y):
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def offer(self, text):
        said = self.script_async(
            "const done = arguments[1]; setTimeout(() => done('no answer, focus ' + document.hasFocus()), 5000);"
            "navigator.clipboard.writeText(arguments[0]).then(() => done('written'), error => done('' + error));",
            text)
        assert said == "written", said

    def clipboard(self):
        return self.script_async(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, error => done('' + error));")

    def paste_key(self):
        key = {"modifiers": 2, "key": "v", "code": "KeyV", "windowsVirtualKeyCode": 86}
        self.cdp("Input.dispatchKeyEvent", **key, type="rawKeyDown", commands=["paste"])
        self.cdp("Input.dispatchKeyEvent", **key, type="keyUp")

    def alt_key(self, layout, key, code):
        """Headless Chromium has no keyboard layout: the key's event as a
        desktop Chromium sends it on `layout`, the letter it types and its place."""
        letter = key.upper() if key.isascii() else code[-1]
        event = {"modifiers": 1, "key": key, "code": code, "windowsVirtualKeyCode": ord(letter)}
        self.cdp("Input.dispatchKeyEvent", **event, type="rawKeyDown")
        self.cdp("Input.dispatchKeyEvent", **event, type="keyUp")

    def reset_keyboard(self):
        pass

    def shift_insert(self):
        """Shift+Insert through DevTools, no command named with it: Chromium's
        own editing raises the paste."""
        key = {"modifiers": 8, "key": "Insert", "code": "Insert", "windowsVirtualKeyCode": 45}
        self.cdp("Input.dispatchKeyEvent", **key, type="rawKeyDown")
        self.cdp("Input.dispatchKeyEvent", **key, type="keyUp")

    def x_click_at(self, x, y):
        self.click_at(x, y)

    def drop(self, x, y, text=None, file=None):
        """Headless Chromium is on no X server: the drag reaches it as from
        another program, Copy or Move offered, through DevTools: text, or a
        file as a file manager drags it."""
        data = {"items": [{"mimeType": "text/plain", "data": text}]} if file is None else {
            "items": [{"mimeType": "text/uri-list", "data": "file://" + file}], "files": [file]}
        drag = {"x": x, "y": y, "data": {**data, "dragOperationsMask": 1 | 16}}
        for step in ("dragEnter", "dragOver", "drop"):
            self.cdp("Input.dispatchDragEvent", **drag, type=step)
            time.sleep(0.2)
        return text if file is None else os.path.basename(file)

    def emulate(self, width, height, ratio):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                 mobile=True, screenOrientation={"type": "landscapePrimary", "angle": 90} if width > height
                 else {"type": "portraitPrimary", "angle": 0})
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


class BiDi:
    """A WebDriver BiDi session over the browser's WebSocket: commands and
    their answers, events unasked for."""

    def __init__(self, address):
        # The browser refuses a handshake that names an origin it was not told of.
        self.socket = websocket.create_connection(address + "/session", suppress_origin=True, timeout=60)
        self.last_id = 0

    def __call__(self, method, **parameters):
        self.last_id += 1
        self.socket.send(json.dumps({"id": self.last_id, "method": method, "params": parameters}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.last_id:
                if message.get("type") == "error":
                    raise RuntimeError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def close(self):
        self.socket.close()


def from_remote(value):
    """A BiDi remote value as Python's."""
    kind, inner = value["type"], value.get("value")
    if kind in ("array", "set"):
        return [from_remote(item) for item in inner]
    if kind == "object":
        return {key if isinstance(key, str) else from_remote(key): from_remote(item) for key, item in inner}
    if kind == "number" and isinstance(inner, str):
        return float(inner)  # NaN, -0, Infinity
    return inner


def to_local(value):
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    return {"type": "string", "value": str(value)}


class Firefox(Engine):
    """Firefox ESR in a window of the tests' X server, with a profile of its
    own, through its built-in WebDriver BiDi."""

    NAME = "Firefox"
    BINARY = "firefox-esr"
    FLAGS = []
    viewport = None  # the viewport's corner on the X screen, once found

    def __init__(self, ratio=1, fonts=None):
        self.profile = tempfile.mkdtemp(prefix="web-firefox.")
        fonts = {{"minimum": "font.minimum-size.x-western", "default": "font.size.variable.x-western"}[kind]: pixels
                 for kind, pixels in (fonts or {}).items()}
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as prefs:
            for name, value in {"browser.shell.checkDefaultBrowser": False,
                                "datareporting.policy.dataSubmissionEnabled": False,
                                "browser.aboutwelcome.enabled": False, **fonts}.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.process = subprocess.Popen(
            [self.BINARY, *self.FLAGS, "--remote-debugging-port=0", "--profile", self.profile, "--no-remote", "--new-instance",
             "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        address = None
        for line in self.process.stderr:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
            if found:
                address = found.group(1)
                break
        if not address:
            self.process.wait(10)
            raise RuntimeError("Firefox did not offer WebDriver BiDi")
        # Firefox writes on as it runs: its lines are read and dropped, so it never blocks on them.
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        self.bidi = BiDi(address)
        self.bidi("session.new", capabilities={})
        self.context = self.bidi("browsingContext.getTree")["contexts"][0]["context"]
        if ratio != 1:
            self.bidi("browsingContext.setViewport", context=self.context, viewport=None, devicePixelRatio=ratio)

    def open(self, url):
        self.bidi("browsingContext.navigate", context=self.context, url=url, wait="complete")
        self.viewport = None

    def reload(self):
        self.bidi("browsingContext.reload", context=self.context, wait="complete")
        self.viewport = None

    def call(self, declaration, arguments):
        answer = self.bidi("script.callFunction", functionDeclaration=declaration, awaitPromise=True,
                           target={"context": self.context}, arguments=[to_local(a) for a in arguments])
        if answer["type"] == "exception":
            raise RuntimeError(answer["exceptionDetails"].get("text"))
        return from_remote(answer["result"])

    def script(self, body, *arguments):
        return self.call(f"function() {{ {body} }}", arguments)

    def script_async(self, body, *arguments):
        return self.call(f"function(...given) {{ return new Promise(done => (function() {{ {body} }})"
                         f".apply(this, [...given, done])); }}", arguments)

    def pointer(self, kind, x, y):
        self.bidi("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": [
                {"type": "pointerMove", "x": round(x), "y": round(y)},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])
        self.bidi("input.releaseActions", context=self.context)

    def click_at(self, x, y):
        """By the X server's own pointer, as a mouse clicks: a check box
        clicked through BiDi's pointer takes no Space in Firefox afterwards,
        as one clicked by a mouse does."""
        self.x_click_at(x, y)

    def x_click_at(self, x, y):
        if self.viewport is None:
            self.viewport = self.viewport_on_screen()
        xdotool("mousemove", "--sync", round(self.viewport[0] + x), round(self.viewport[1] + y))
        xdotool("click", 1)

    def tap_at(self, x, y):
        self.pointer("touch", x, y)

    def shift_insert(self):
        """Shift+Insert by the X server's own keys; Firefox then asks with a
        Paste button at the pointer before a page reads what another
        program copied, and takes no click on it for its first second."""
        super().shift_insert()
        time.sleep(1.5)
        xdotool("mousemove_relative", "--sync", 20, 12)
        xdotool("click", 1)

    def press(self, modifier, key):
        held = [modifier] if modifier else []
        self.bidi("input.performActions", context=self.context, actions=[{"type": "key", "id": "keyboard", "actions": [
            *({"type": "keyDown", "value": m} for m in held), {"type": "keyDown", "value": key},
            {"type": "keyUp", "value": key}, *({"type": "keyUp", "value": m} for m in held)]}])

    def page_shot(self):
        return base64.b64decode(self.bidi("browsingContext.captureScreenshot", context=self.context)["data"])

    def emulate(self, width, height, ratio):
        """As Firefox's responsive design mode sizes a page: the viewport and
        its device pixel ratio; a tap is sent as touch."""
        self.bidi("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=ratio)

    def close(self):
        try:
            self.bidi("browser.close")
        except Exception:  # it may close before it answers
            pass
        self.bidi.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class FirefoxAccessible(Firefox):
    """Firefox whose own accessibility tree, as screen readers get it, the
    tests may read: its chrome, reached only with system access, holds it."""

    FLAGS = ["--remote-allow-system-access"]

    # Each accessible of the tab's page: its role, its name, its actions.
    TREE = """(() => {
      const service = Cc["@mozilla.org/accessibilityService;1"].getService(Ci.nsIAccessibilityService);
      const found = [];
      const walk = accessible => {
        const actions = [];
        for (let i = 0; i < accessible.actionCount; ++i)
          actions.push(accessible.getActionName(i));
        found.push([service.getStringRole(accessible.role), accessible.name, actions]);
        for (let child = accessible.firstChild; child; child = child.nextSibling)
          walk(child);
      };
      // None at first: the service builds the tree once asked for it.
      const root = service.getAccessibleFor(gBrowser.selectedBrowser);
      if (root)
        walk(root);
      return JSON.stringify(found);
    })()"""

    def accessibles(self):
        """[role, name, actions] of every accessible in the page's tree, the tab's first."""
        chrome = self.bidi("browsingContext.getTree", **{"moz:scope": "chrome"})["contexts"][0]["context"]
        answer = self.bidi("script.evaluate", expression=self.TREE, awaitPromise=False, target={"context": chrome})
        if answer["type"] == "exception":
            raise RuntimeError(answer["exceptionDetails"].get("text"))
        return json.loads(answer["result"]["value"])


class WebKit(SeleniumEngine):
    """WebKitGTK's MiniBrowser in a window of the tests' X server, through
    WebKitWebDriver; Safari's engine, and that of every browser on an iPhone."""

    NAME = "WebKit"

    def __init__(self, ratio=1, fonts=None):
        assert ratio == 1, "WebKit is tested at ratio 1 only"
        # MiniBrowser's options set WebKitSettings' true-or-false and text settings only.
        assert not fonts, "MiniBrowser takes no font sizes"
        options = webdriver.WebKitGTKOptions()
        # Debian ships it beside the library of its API version, under the machine's triplet.
        options.binary_location = sorted(glob.glob("/usr/lib/*/webkit2gtk-*/MiniBrowser"))[-1]
        options.add_argument("--automation")
        # Debian 12's Selenium (4.8) takes the driver's path, Debian 13's a Service for it.
        if "service" in inspect.signature(webdriver.WebKitGTK.__init__).parameters:
            self.driver = webdriver.WebKitGTK(service=WebKitService("/usr/bin/WebKitWebDriver"), options=options)
        else:
            self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)

    def emulate(self, width, height, ratio):
        """WebKitGTK's driver emulates no device: the window sized so that the
        page's viewport is `width` by `height` CSS pixels, as a phone's
        screen, at ratio 1 and with no touch."""
        for _ in range(3):
            inner = self.script("return [innerWidth, innerHeight]")
            rect = self.driver.get_window_rect()
            if inner == [width, height]:
                return
            self.driver.set_window_rect(width=rect["width"] + width - inner[0],
                                        height=rect["height"] + height - inner[1])
            time.sleep(0.3)
        inner = self.script("return [innerWidth, innerHeight]")
        if inner[0] != width:
            raise unittest.SkipTest(f"MiniBrowser's window keeps its page at least {inner[0]} CSS pixels wide "
                                    f"(its toolbar's width), so it shows no screen {width} pixels across")

    def tap_at(self, x, y):
        """No touch in WebKitGTK's driver: a mouse click where the finger would tap."""
        self.click_at(x, y)


ENGINES = [Chromium, Firefox, WebKit]
