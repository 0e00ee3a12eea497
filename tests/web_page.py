#!/usr/bin/python3
"""The web page in each browser engine its users have (tests/web_browsers.py:
Chromium, Firefox ESR, WebKitGTK), served from a local server under a
sub-path as a plain static server serves it, with the page's
Content-Security-Policy (tests/web_harness.py). Run by scripts/web --test,
on a private X server (tests/desktop_session) for Firefox's and WebKit's
windows:
    /usr/bin/python3 tests/web_page.py PAGE_FOLDER DESIGN_CHECK TEXT_EDITOR
DESIGN_CHECK is the desktop tests' colour checker for a screenshot,
TEXT_EDITOR their Qt text editor, which text and files are dragged out of.
What a user does is tested in every engine (the classes ending in its
name); what only Chromium's DevTools show (its accessibility tree,
installability, the service worker's caches) in Chromium
(tests/web_reader.py, tests/web_offline.py); phones and tablets also in
Firefox's responsive viewport."""

import json
import os
import re
import sys
import tempfile
import time
import unittest
import urllib.request
from urllib.parse import urlparse

import websocket

import web_browsers
import web_harness
from web_browsers import ENGINES, Chromium, Firefox, WebKit
from web_harness import (ALL_CENTRE, BACKGROUND, BOXES, CLIENT, COMMAND_FIELD, FULL, HEAL_BOX, INSTRUCTIONS_FIELD,
                         POWERS, RESET_CENTRE, RESET_FRAME, SUB_PATH, TEAM_HEAL_CAPTION, Browser, OnePage, Served,
                         command, ticked_in, until)
from web_offline import Offline
from web_offline import *  # noqa: F401,F403 (the worker's tests, run from here)
from web_reader import *  # noqa: F401,F403 (what a screen reader meets)

CONTROL = "\ue009"
ALT = "\ue00a"
SHIFT = "\ue008"
TAB = "\ue004"
HOME = "\ue011"
SPACE = " "

# A box's change raises the total by its weight, one box after the other: "ALL" from nothing.
STEPS_OF_ALL = [str(2 ** k - 1) for k in range(1, 19)]

# Records each text that Label3, the running total, holds, as the page writes
# it: a new text node's text, or a text node's data as the next change found it.
WATCH_TOTAL = """
window.testTotals = [];
new MutationObserver(records => records.forEach((record, i) => {
    if (record.type === "childList") {
        if (record.addedNodes.length)
            testTotals.push([...record.addedNodes].map(node => node.textContent).join(""));
    } else {
        const next = records.slice(i + 1).find(later => later.type === "characterData");
        testTotals.push(next ? next.oldValue : record.target.data);
    }
})).observe(document.getElementById("Label3"),
            {childList: true, characterData: true, characterDataOldValue: true, subtree: true});
"""


# 4.2 MB of UTF-8, 2.1 million UTF-16 units: over the limit, counted as the
# desktop counts it (tests/tst_paste.cpp pastes the same text).
ACCENTED = "seta g_forcePowerDisable 64\n" + "\u00e9" * 2100000
TOO_LONG = "The clipboard holds more than 4 MB of text; a mask is read from 4 MB at most."


def utf16_file(text):
    """A file as Windows' Notepad saves "Unicode": UTF-16LE behind its byte-order mark."""
    folder = tempfile.mkdtemp(prefix="web-drop.")
    path = os.path.join(folder, "server.cfg")
    with open(path, "wb") as file:
        file.write(b"\xff\xfe" + text.encode("utf-16-le"))
    return path


class UserPaths(OnePage):
    """What a user does on the page, in the engine ENGINE: one class of
    these per engine follows."""

    def setUp(self):
        self.browser.click(RESET_CENTRE)  # whatever an earlier test left ticked

    def test_window_at_its_size(self):
        browser = self.browser
        self.assertEqual(browser.script("return document.title"), "Velkaris")
        drawn = browser.window_on_page()
        self.assertEqual((drawn["width"], drawn["height"]), CLIENT)
        self.assertLessEqual(*browser.script("return [document.documentElement.scrollWidth, innerWidth]"))

    def test_only_its_own_host_and_nothing_stored(self):
        browser = self.browser
        fetched = browser.script(
            "return performance.getEntriesByType('resource').map(e => e.name).concat([location.href])")
        self.assertTrue(any(url.endswith(".wasm") for url in fetched), fetched)
        for url in fetched:
            self.assertEqual(f"{urlparse(url).scheme}://{urlparse(url).netloc}", self.served.origin, url)
            self.assertTrue(urlparse(url).path.startswith("/" + SUB_PATH), url)
        stored = browser.script("return [localStorage.length, sessionStorage.length, document.cookie]")
        self.assertEqual(stored, [0, 0, ""])
        icon = browser.script("return document.querySelector('link[rel=icon]').getAttribute('href')")
        self.assertFalse(urlparse(icon).scheme or icon.startswith("/"), icon)

    def test_design_on_screen(self):
        self.browser.click(BACKGROUND)
        self.assertEqual(self.browser.design_check(), "")
        self.assertEqual(self.browser.clipped_captions(), [])

    def test_clicks_and_alt_keys(self):
        browser = self.browser
        cases = [
            ("a click on Heal's box", lambda: browser.click(HEAL_BOX), "1"),
            ("a click on Team heal's caption", lambda: browser.click(TEAM_HEAL_CAPTION), "2049"),
            ("a click on the background, the line, the banner: nothing",
             lambda: [browser.click(p) for p in (BACKGROUND, (200, 184), (100, 20), INSTRUCTIONS_FIELD)], "2049"),
            ("ALL by a click", lambda: browser.click(ALL_CENTRE), str(FULL)),
            ("Reset by a click on its frame", lambda: browser.click(RESET_FRAME), "0"),
            ("Alt+A", lambda: browser.keys(ALT, "a"), str(FULL)),
            ("Alt+R", lambda: browser.keys(ALT, "r"), "0"),
            ("Alt+A with the focus in the command field",
             lambda: (browser.click(COMMAND_FIELD), browser.keys(ALT, "a")), str(FULL)),
        ]
        for name, step, total in cases:
            with self.subTest(name):
                step()
                self.assertEqual(browser.copied_command(), command(total))

    def test_alt_keys_by_the_letter_typed(self):
        """Alt and the key marked A runs "ALL" wherever the layout puts it
        (in Q's place on a French keyboard), Alt and the key marked R
        "Reset"; on a layout of no Latin letters, the keys in their places."""
        browser = self.browser
        browser.engine.x_click_at(*browser.on_page(BACKGROUND))  # the keyboard to the window
        browser.script("window.testKeys = [];"
                       "addEventListener('keydown', e => e.altKey && e.key !== 'Alt' && testKeys.push([e.key, e.code]),"
                       "                 true);")
        cases = [
            # layout, the letter typed, the key's place, the total after
            ("French: the key marked A, in Q's place", "fr", "a", "KeyQ", str(FULL)),
            ("French: the key marked R", "fr", "r", "KeyR", "0"),
            ("French: the key marked Q, in A's place: nothing", "fr", "q", "KeyA", "0"),
            ("Russian: the key in A's place", "ru", "\u0444", "KeyA", str(FULL)),
            ("Russian: the key in R's place", "ru", "\u043a", "KeyR", "0"),
        ]
        try:
            for name, layout, key, code, total in cases:
                with self.subTest(name):
                    browser.engine.alt_key(layout, key, code)
                    time.sleep(0.3)
                    self.assertEqual(browser.script("return testKeys.pop()"), [key, code])
                    self.assertEqual(browser.script("return document.getElementById('Text1').value"), command(total))
        finally:
            browser.engine.reset_keyboard()

    def test_total_step_by_step(self):
        """"ALL" and "Reset" set the boxes, and each box that changes adds or
        takes its own weight at once: the total follows the boxes."""
        browser = self.browser
        browser.script(WATCH_TOTAL)
        browser.click(ALL_CENTRE)
        self.assertEqual(browser.script("return testTotals"), STEPS_OF_ALL)
        self.assertEqual(browser.script("return [...document.querySelectorAll('#Form1 input[type=checkbox]')]"
                                        ".filter(box => !box.checked).map(box => box.id)"), [])
        browser.click(HEAL_BOX)
        browser.script("testTotals.length = 0")
        browser.keys(ALT, "r")
        totals = browser.script("return testTotals")
        if totals[-2:] == ["0", "0"]:
            totals.pop()  # Reset's last step writes "0", which a box's change wrote just before
        self.assertEqual(totals, [str(FULL - (2 ** k - 1)) for k in range(2, 19)])

    def test_tab_order_and_space(self):
        """Tab from Heal visits the boxes and fields in the window's tab
        order, Pull last, and never "Reset" or "ALL"; Shift+Tab goes back;
        Space on a box toggles it."""
        browser = self.browser
        browser.click(HEAL_BOX)  # ticks Heal and gives it the focus
        self.assertEqual(browser.focused(), "Check1")
        forward = ["Check2", "Check3", "Check4", "Check6", "Check7", "Check8", "Check9", "Check10", "Check11",
                   "Check12", "Check13", "Check14", "Check15", "Check16", "Text1", "Check17", "Check18", "Text2",
                   "Text3", "Check5"]
        visited = []
        for _ in forward:
            browser.key(TAB)
            visited.append(browser.focused())
        self.assertEqual(visited, forward)
        back = []
        for _ in forward:
            browser.keys(SHIFT, TAB)
            back.append(browser.focused())
        self.assertEqual(back, forward[-2::-1] + ["Check1"])
        browser.key(SPACE)  # Heal unticked
        browser.key(TAB)
        browser.key(SPACE)  # Jump ticked
        self.assertEqual(browser.copied_command(), command(2))

    def test_paste(self):
        """The paste key onto the window, whatever has the focus there."""
        browser = self.browser
        no_mask = "The clipboard holds no mask."
        setting = "\nset g_forcePowerDisable 64"
        longest = 4 * 1024 * 1024  # the most of a paste the program reads, in characters
        cases = [
            ("on a fresh page, nothing clicked", browser.load, command(8256), "8256", None),
            ("a console line, after a click on a box", lambda: browser.click(HEAL_BOX), command(64), "64", None),
            ("after a click on a box, then on ALL", lambda: (browser.click(HEAL_BOX), browser.click(ALL_CENTRE)),
             command(2), "2", None),
            ("text without a mask: refused, and a note says why", lambda: browser.click(HEAL_BOX),
             "Grip and Drain", "3", no_mask),
            ("a configuration's chained line, the note gone", lambda: browser.click(HEAL_BOX),
             'seta g_forcePowerDisable 64; seta sv_hostname "a; b"; seta g_forcePowerDisable "8256" // Grip',
             "8256", None),
            ("spaces the server does not read as spaces", lambda: browser.click(HEAL_BOX),
             "set\u00a0g_forcePowerDisable\u00a064", "8257", no_mask),
            # The focus off the command field, which takes a paste for itself.
            ("the longest text read, its setting last", lambda: browser.click(BACKGROUND),
             " " * (longest - len(setting)) + setting, "64", None),
            ("one character more: refused", lambda: browser.click(BACKGROUND),
             " " * (longest + 1 - len(setting)) + setting, "64",
             "The clipboard holds more than 4 MB of text; a mask is read from 4 MB at most."),
        ]
        for name, before, text, total, noted in cases:
            with self.subTest(name):
                before()
                browser.paste(text)
                note = browser.note()
                if noted:
                    self.assertTrue(note and note.startswith(noted), note)
                    self.assertGreater(float(browser.design_check("note")), 0.5)
                else:
                    self.assertIsNone(note)
                    self.assertLess(float(browser.design_check("note")), 0.05)
                self.assertEqual(browser.copied_command(), command(total))

    def test_shift_insert(self):
        """Shift+Insert on the window, by the keyboard's own keys, pastes a mask."""
        browser = self.browser
        browser.engine.x_click_at(*browser.on_page(HEAL_BOX))
        # Firefox's Paste button then shows at the pointer: over the background.
        browser.engine.x_click_at(*browser.on_page(BACKGROUND))
        browser.engine.offer(command(8256))
        browser.engine.shift_insert()
        time.sleep(0.5)
        self.assertIsNone(browser.note())
        self.assertEqual(browser.copied_command(), command(8256))

    def test_too_long_in_bytes_of_utf8(self):
        """4.2 MB of accented text, 2.1 million characters, is refused as on
        the desktop: the limit counts bytes of UTF-8."""
        browser = self.browser
        browser.click(HEAL_BOX)
        browser.paste(ACCENTED)
        until(browser.note, 10, "the note")
        self.assertEqual(browser.note(), TOO_LONG)
        self.assertEqual(browser.copied_command(), command(1))

    def test_note_goes(self):
        """The refusal note goes at the next key or click, or by itself
        after 6 s, and leaves the boxes as they were."""
        browser = self.browser
        cases = [
            ("a key", lambda: browser.key("\ue008"), 0.5),  # Shift, which changes nothing else
            ("a click on the background", lambda: browser.click(BACKGROUND), 0.5),
            ("nothing, for 6 s", lambda: None, 6.5),
        ]
        for name, step, within in cases:
            with self.subTest(name):
                browser.click(HEAL_BOX)
                browser.paste("Grip and Drain")
                self.assertIsNotNone(browser.note())
                if within > 1:
                    time.sleep(5)
                    self.assertIsNotNone(browser.note(), "gone before 6 s")
                step()
                time.sleep(within - (5 if within > 1 else 0))
                self.assertIsNone(browser.note())
        self.assertEqual(browser.copied_command(), command(1))

    def test_paste_into_a_text_field(self):
        """A text field with the focus takes the paste as typing, not as a mask."""
        browser = self.browser
        browser.click(INSTRUCTIONS_FIELD)
        browser.keys(CONTROL, "a")
        browser.paste("64")
        self.assertIsNone(browser.note())
        self.assertEqual(browser.script("return document.getElementById('Text2').value"), "64")
        self.assertEqual(browser.copied_command(), command(0))

    def test_copy_outside_the_fields(self):
        """Ctrl+C outside the text fields copies the command, as on the desktop."""
        browser = self.browser
        browser.engine.offer("what the clipboard held before")
        browser.click(TEAM_HEAL_CAPTION)
        browser.keys(CONTROL, "c")
        time.sleep(0.3)
        self.assertEqual(browser.clipboard(), command(2048))

    def test_copy_of_a_selection(self):
        """With text of the page selected, the footer's, Ctrl+C copies that
        text, not the command."""
        browser = self.browser
        browser.engine.offer("what the clipboard held before")
        browser.click(TEAM_HEAL_CAPTION)
        # As a triple click selects it; a click on the link itself would follow it.
        browser.script("getSelection().selectAllChildren(document.querySelector('footer'))")
        try:
            browser.keys(CONTROL, "c")
            time.sleep(0.3)
            self.assertEqual(browser.clipboard().strip(), "Licences and sources")
        finally:
            # A click on a box or caption leaves a selection as it is (they take none).
            browser.script("getSelection().removeAllRanges()")

    def test_typing_into_the_command(self):
        """What is typed into the command field, or deleted from it, goes at
        the next tick, and the total stays."""
        browser = self.browser
        browser.click(HEAL_BOX)
        cases = [
            ("a letter typed at its end", lambda: (browser.key("\ue010"), browser.key("x"))),  # End
            ("all of it deleted", lambda: (browser.keys(CONTROL, "a"), browser.key("\ue003"))),  # Backspace
        ]
        for name, edit in cases:
            with self.subTest(name):
                browser.click(COMMAND_FIELD)
                edit()
                time.sleep(0.1)  # some ticks
                self.assertEqual(browser.script("return document.getElementById('Text1').value"), command(1))
        self.assertEqual(browser.copied_command(), command(1))

    def test_selection_in_the_command_survives_the_timer(self):
        """Part of the command selected with the keyboard's own keys stays
        selected while the timer runs, and is what Ctrl+C copies."""
        browser = self.browser
        browser.click(ALL_CENTRE)
        browser.click(COMMAND_FIELD)
        browser.key("\ue010")  # End
        for _ in range(8):
            browser.keys(SHIFT, "\ue012")  # Shift+Left
        time.sleep(0.3)  # some hundred ticks
        browser.keys(CONTROL, "c")
        time.sleep(0.3)
        self.assertEqual(browser.clipboard(), '"262143"')

    def test_text_dropped(self):
        """Text dragged in from another program: a mask ticks, other text is refused."""
        browser = self.browser
        cases = [
            ("a console line", command(64), "64", False),
            ("text without a mask", "Grip and Drain", "64", True),
        ]
        for name, text, total, noted in cases:
            with self.subTest(name):
                kept = browser.engine.drop(*browser.on_page(BACKGROUND), text=text)
                self.assertEqual(kept, text)  # a copy, never a move
                note = browser.note()
                self.assertEqual(bool(note and note.startswith("The dropped text holds no mask.")), noted, note)
                self.assertEqual(browser.copied_command(), command(total))

    def test_file_dropped(self):
        """A server configuration saved by Windows' Notepad as "Unicode",
        dropped from a file manager: its last setting wins, and the ';'
        inside a quoted value ends nothing."""
        browser = self.browser
        path = utf16_file('seta sv_hostname "Duel; no powers"; seta g_forcePowerDisable 64\r\n'
                          'seta g_forcePowerDisable "8256" // Grip, Drain\r\nseta g_gametype 3\r\n')
        kept = browser.engine.drop(*browser.on_page(BACKGROUND), file=path)
        self.assertIn("server.cfg", kept)  # the file stays where it was
        copied = browser.copied_command()
        self.assertEqual(copied, command(8256), f"ticked: {sorted(ticked_in(copied) or [])}")
        # Text in the file that holds no mask: the note names the file.
        with open(path, "wb") as file:
            file.write(b"\xff\xfe" + "seta g_gametype 3\r\n".encode("utf-16-le"))
        browser.engine.drop(*browser.on_page(BACKGROUND), file=path)
        note = browser.note()
        self.assertTrue(note and note.startswith('"server.cfg" holds no mask.'), note)
        self.assertEqual(browser.copied_command(), command(8256))

    def test_licences_linked(self):
        browser = self.browser
        href = browser.script("return [...document.links].find(a => a.textContent === 'Licences and sources').href")
        text, files = browser.engine.script_async(
            "const done = arguments[1];"
            "fetch(arguments[0]).then(r => r.text()).then(text => Promise.all("
            "  [...new Set(text.match(/[A-Za-z0-9/.-]+[.]txt/g))].map(name =>"
            "    fetch(new URL(name, arguments[0])).then(r => [name, r.status]))).then(found => done([text, found])),"
            "  error => done(['' + error, []]));", href)
        self.assertEqual([name for name, status in files if status != 200], [])
        self.assertLessEqual({"Velkaris.txt", "emscripten.txt"}, {name for name, _ in files}, text)


# What an engine cannot do by its own rules, by test.
CANNOT = {
    WebKit: {"test_file_dropped": "WebKitGTK hands the page no file dragged in from another program's file view "
                                  "over XDND: the drop lists text/uri-list and text/html, no File, and an empty URI "
                                  "list; a dropped file is tested in Chromium and Firefox"},
}


def _skipped(reason):
    @unittest.skip(reason)
    def test(self):
        pass
    return test


for _engine in ENGINES:
    globals()["UserPaths" + _engine.NAME] = type(
        "UserPaths" + _engine.NAME, (UserPaths, unittest.TestCase),
        {"ENGINE": _engine, **{name: _skipped(reason) for name, reason in CANNOT.get(_engine, {}).items()}})


class Link(OnePage):
    """The page's address keeps the ticked mask as its fragment (.../#8256),
    in ENGINE: the address a user bookmarks, reloads or shares (a phone's
    share menu shares the page's address) opens the page with those powers
    ticked, read as a paste of the fragment is."""

    def setUp(self):
        self.browser.click(RESET_CENTRE)

    def address(self):
        return self.browser.script("return location.hash")

    def requests_ended(self):
        """How many requests the server has had, once none came for a second."""
        before = len(self.served.requests)
        time.sleep(1)
        return before if len(self.served.requests) == before else None

    def opened(self, fragment):
        """The page loaded anew at its address with `fragment`, as a link is opened."""
        self.browser.engine.open("about:blank")
        self.browser.load(self.served.url + fragment)

    def test_opened_with_a_fragment(self):
        browser = self.browser
        refused = "The clipboard holds no mask."
        cases = [
            ("a mask", "#8256", "8256", None, "#8256"),
            ("a console line as an address bar keeps it: the address then keeps the mask alone",
             "#set%20g_forcePowerDisable%20%2264%22", "64", None, "#64"),
            ("no mask: the paste's note, nothing ticked", "#Grip", "0", refused, "#Grip"),
            ("markup: text with no mask, never an element", "#%3Cimg%20id=planted%20src=x%3E", "0", refused,
             "#%3Cimg%20id=planted%20src=x%3E"),
            ("no fragment", "", "0", None, ""),
        ]
        for name, fragment, total, note, kept in cases:
            with self.subTest(name):
                self.opened(fragment)
                shown = browser.note()
                self.assertTrue(shown.startswith(note) if note else shown is None, shown)
                self.assertEqual(self.address(), kept)
                self.assertIsNone(browser.script("return document.getElementById('planted')"))
                self.assertEqual(browser.copied_command(), command(total))

    def test_fragment_edited(self):
        """A fragment typed into the address bar of the open page is a paste too."""
        browser = self.browser
        browser.click(HEAL_BOX)
        length = browser.script("return history.length")
        cases = [
            ("a mask", "#8256", command(8256), None),
            ("no mask: the note, the boxes as they were", "#Grip", command(8256), "The clipboard holds no mask."),
            ("a console line", "#set%20g_forcePowerDisable%20%2264%22", command(64), None),
        ]
        for name, fragment, copied, note in cases:
            with self.subTest(name):
                browser.engine.open(self.served.url + fragment)  # the same page: no load, a fragment's navigation
                time.sleep(0.3)
                shown = browser.note()
                self.assertTrue(shown.startswith(note) if note else shown is None, shown)
                self.assertEqual(browser.copied_command(), copied)
        # The browser's own entries for the three fragments navigated to; the page adds none.
        self.assertEqual(browser.script("return history.length"), length + 3, "the page added history entries")
        self.assertEqual(self.address(), "#64")

    def test_ticked_then_reloaded(self):
        browser = self.browser
        self.opened("")
        browser.click(HEAL_BOX)
        browser.click(BOXES[6])  # Grip
        self.assertEqual(self.address(), "#65")
        browser.engine.reload()
        browser.wait_running()
        self.assertEqual(browser.copied_command(), command(65))
        # What a share menu shares: the page's address, for no canonical link stands in its place.
        self.assertEqual(browser.script("return location.href"), self.served.url + "#65")
        self.assertIsNone(browser.script(
            "return document.querySelector('link[rel=canonical], meta[property=\"og:url\"]')"))

    def test_rewritten_in_place(self):
        """Each change rewrites the address: no history entry, no request."""
        browser = self.browser
        self.opened("")
        requests = until(self.requests_ended, 30, "the page's requests ended")
        length = browser.script("return history.length")
        steps = [
            ("Heal ticked", lambda: browser.click(HEAL_BOX), "#1"),
            ("Grip ticked", lambda: browser.click(BOXES[6]), "#65"),
            ("Heal unticked", lambda: browser.click(HEAL_BOX), "#64"),
            ("Team heal by its caption", lambda: browser.click(TEAM_HEAL_CAPTION), "#2112"),
            ("ALL", lambda: browser.click(ALL_CENTRE), f"#{FULL}"),
            ("Reset", lambda: browser.keys(ALT, "r"), "#0"),
            ("a paste", lambda: browser.paste(command(8256)), "#8256"),
            ("a refused paste", lambda: browser.paste("Grip"), "#8256"),
        ]
        for name, step, fragment in steps:
            with self.subTest(name):
                step()
                self.assertEqual(self.address(), fragment)
        self.assertEqual(browser.script("return history.length"), length, "the page added history entries")
        # The browser's own look for a new worker, a second or two after a load, is no request of the page's.
        self.assertEqual([r for r in self.served.requests[requests:] if not r[0].endswith("/service-worker.js")], [])

    def test_follows_quick_changes(self):
        """"ALL" and "Reset" sixteen times in a few seconds, each changing 18
        boxes: the address still follows, for browsers stop a page that
        rewrites its address some hundreds of times in seconds."""
        browser = self.browser
        for _ in range(8):
            browser.keys(ALT, "a")
            browser.keys(ALT, "r")
        browser.click(HEAL_BOX)
        self.assertEqual(self.address(), "#1")


for _engine in ENGINES:
    globals()["Link" + _engine.NAME] = type("Link" + _engine.NAME, (Link, unittest.TestCase), {"ENGINE": _engine})


class SharedOffline(Offline):
    """A link opened with no network, in ENGINE: the service worker, which
    kept the page at its first visit, answers the address without its
    fragment, and the fragment ticks its powers."""

    ENGINE = None

    def test_shared_offline(self):
        with Served() as served:
            browser = Browser(served, engine=self.ENGINE)
            try:
                self.wait_kept(browser.engine, served.url)
                served.offline()
                for opened in ("", "index.html"):
                    with self.subTest(opened=opened or "./"):
                        browser.engine.open("about:blank")
                        browser.load(served.url + opened + "#8256")
                        self.assertEqual(browser.copied_command(), command(8256))
                        browser.click(HEAL_BOX)
                        self.assertEqual(browser.script("return location.hash"), "#8257")
            finally:
                browser.close()


for _engine in ENGINES:
    globals()["SharedOffline" + _engine.NAME] = type(
        "SharedOffline" + _engine.NAME, (SharedOffline, unittest.TestCase), {"ENGINE": _engine})


class SlowStart:
    """What is handed over while the program (velkaris.wasm) is still on its
    way is kept, and read once it runs; the window says it is starting, and
    a click ticks nothing meanwhile. In ENGINE."""

    ENGINE = None
    BUSY = "return document.getElementById('Form1').getAttribute('aria-busy')"

    def test_handed_over_while_starting(self):
        cases = [
            ("a paste", False, command(64)),
            ("a paste, then a file dropped: the later wins", True, command(8256)),
        ]
        for name, dropped, total in cases:
            if dropped and self.ENGINE is WebKit:
                continue  # CANNOT: WebKitGTK takes no file dragged in over XDND
            with self.subTest(name), Served(held=("velkaris.wasm",)) as served:
                browser = Browser(served, engine=self.ENGINE, running=False)
                try:
                    self.assertEqual(browser.script(self.BUSY), "true")
                    browser.click(HEAL_BOX)
                    browser.paste("64")
                    if dropped:
                        browser.engine.drop(*browser.on_page(BACKGROUND), file=utf16_file("8256"))
                    self.assertEqual(browser.script("return [document.getElementById('Text1').value,"
                                                    " document.getElementById('Check1').checked]"), ["", False])
                    self.assertEqual(browser.script(self.BUSY), "true")
                    served.release()
                    browser.wait_running()
                    until(lambda: browser.script("return document.getElementById('Text1').value") == total, 10,
                          "the kept hand-over read")
                    self.assertIsNone(browser.note())
                    self.assertIsNone(browser.script(self.BUSY))
                    self.assertEqual(browser.copied_command(), total)
                finally:
                    browser.close()


for _engine in ENGINES:
    globals()["SlowStart" + _engine.NAME] = type("SlowStart" + _engine.NAME, (SlowStart, unittest.TestCase),
                                                 {"ENGINE": _engine})


def chromium_drops(engine, point, *offered):
    """Each of `offered` (DevTools' drag data) dropped at `point` in
    Chromium, one right after the other, as fast as DevTools takes them: a
    drop's three steps sent at once, on a socket of its own, and the next
    drop's as soon as they are answered (a drag that begins before the last
    one ended is not taken)."""
    address = engine.driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
    with urllib.request.urlopen(f"http://{address}/json") as listed:
        page = next(target for target in json.load(listed) if target["type"] == "page")
    socket = websocket.create_connection(page["webSocketDebuggerUrl"], suppress_origin=True, timeout=30)
    try:
        sent = answered = 0
        for data in offered:
            drag = {"x": point[0], "y": point[1], "data": {**data, "dragOperationsMask": 1 | 16}}
            for step in ("dragEnter", "dragOver", "drop"):
                sent += 1
                socket.send(json.dumps({"id": sent, "method": "Input.dispatchDragEvent",
                                        "params": {**drag, "type": step}}))
            while answered < sent:
                answer = json.loads(socket.recv())
                if "id" in answer:
                    assert "error" not in answer, answer
                    answered += 1
    finally:
        socket.close()


def file_dragged(path):
    """A file as a file manager drags it."""
    return {"items": [{"mimeType": "text/uri-list", "data": "file://" + path}], "files": [path]}


class HandOversChromium(OnePage, unittest.TestCase):
    """Files and links dropped in Chromium, through DevTools, as another
    program drags them: in the order dropped, and named as the desktop names them."""

    def setUp(self):
        self.browser.click(RESET_CENTRE)

    def test_later_drop_wins(self):
        """Two files dropped in a row, the first large, still being read when
        the second comes: the second's mask, and no note of the first."""
        folder = tempfile.mkdtemp(prefix="web-drops.")
        small = os.path.join(folder, "small.cfg")
        with open(small, "w", encoding="utf-8") as file:
            file.write("seta g_forcePowerDisable 8256\n")
        large = os.path.join(folder, "large.cfg")
        with open(large, "w", encoding="utf-8") as file:  # the longest read, with a mask of its own
            setting = "\nseta g_forcePowerDisable 64\n"
            file.write(" " * (4 * 1024 * 1024 - len(setting)) + setting)
        sparse = os.path.join(folder, "sparse.cfg")
        with open(sparse, "wb") as file:
            file.truncate(2 * 1024 ** 3)
        browser = self.browser
        for name, first in (("4 MB, then a small file", large), ("a 2 GB sparse file, then a small one", sparse)):
            with self.subTest(name):
                browser.click(RESET_CENTRE)
                chromium_drops(browser.engine, browser.on_page(BACKGROUND), file_dragged(first), file_dragged(small))
                time.sleep(2)
                self.assertIsNone(browser.note())
                self.assertEqual(browser.copied_command(), command(8256))

    def test_link_with_a_password(self):
        """A link dragged out of a browser, as it drags one: shown without its password."""
        browser = self.browser
        link = "https://admin:secret@example.org/duel%20server.cfg"
        chromium_drops(browser.engine, browser.on_page(BACKGROUND), {"items": [
            {"mimeType": "text/uri-list", "data": link}, {"mimeType": "text/plain", "data": link}]})
        time.sleep(0.3)
        self.assertEqual(browser.note(), '"https://admin@example.org/duel server.cfg" is not a file on this computer;'
                                         ' only local files are read.')

    def test_file_gone(self):
        """A file that is gone by the drop, which Chromium hands over as a
        File of size 0: the note says it could not be read, as the desktop's."""
        browser = self.browser
        chromium_drops(browser.engine, browser.on_page(BACKGROUND), file_dragged("/nonexistent/y.cfg"))
        note = until(browser.note, 5, "the note")
        self.assertTrue(note.startswith('"y.cfg" could not be read: ') and note.endswith("."), note)
        self.assertNotIn("..", note)


class DenserScreen(unittest.TestCase):
    """At device pixel ratio 2 the window keeps its CSS size, is drawn with
    twice the pixels, and takes clicks where its controls are."""

    def test_ratio_2(self):
        with Served() as served:
            browser = Browser(served, ratio=2)
            try:
                self.assertEqual(browser.script("return window.devicePixelRatio"), 2)
                drawn = browser.window_on_page()
                self.assertEqual((drawn["width"], drawn["height"]), CLIENT)
                self.assertEqual(browser.window_shot().size, (CLIENT[0] * 2, CLIENT[1] * 2))
                self.assertEqual(browser.design_check(), "")
                browser.click(TEAM_HEAL_CAPTION)
                self.assertEqual(browser.copied_command(), command("2048"))
            finally:
                browser.close()


class ForcedColours(unittest.TestCase):
    """In forced colours (Windows' high-contrast themes, here Chromium's
    emulation of them, dark and light) the browser paints every background
    in the theme's one colour: the rule between the boxes and the command,
    and the frames round "Reset" and "ALL", still stand out from it."""

    # Design rectangles: the rule, and the four edges of each frame, as the colour checks take them.
    DRAWN = [("the rule", (0, 183.5, 470, 2))] + [
        (f"{side} of the frame at {left}", edge) for left in (328, 392) for side, edge in (
            ("top", (left, 160, 57, 2.5)), ("bottom", (left, 174.5, 57, 2.5)),
            ("left", (left, 160, 2.5, 17)), ("right", (left + 54.5, 160, 2.5, 17)))]

    @staticmethod
    def standing_out(shot, rectangle, background):
        """The share of a design rectangle's pixels far from the background's colour."""
        left, top, width, height = rectangle
        pixels = [shot.getpixel((x, y)) for x in range(round(left), round(left + width))
                  for y in range(round(top), round(top + height))]
        return sum(sum(abs(a - b) for a, b in zip(pixel[:3], background[:3])) > 300
                   for pixel in pixels) / len(pixels)

    def test_rule_and_frames(self):
        with Served() as served:
            browser = Browser(served)
            try:
                for scheme in ("dark", "light"):
                    with self.subTest(scheme):
                        browser.engine.cdp("Emulation.setEmulatedMedia", features=[
                            {"name": "forced-colors", "value": "active"},
                            {"name": "prefers-color-scheme", "value": scheme}])
                        time.sleep(0.3)
                        shot = browser.window_shot()
                        background = shot.getpixel(BACKGROUND)
                        # The theme's own background, not the design's black: the colours are forced.
                        self.assertEqual(sum(background[:3]) > 600, scheme == "light", background)
                        for name, rectangle in self.DRAWN:
                            self.assertGreater(self.standing_out(shot, rectangle, background), 0.95,
                                               f"{name}, {scheme} theme: not drawn")
            finally:
                browser.close()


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
        the window, shrunk, blends a frame's edge into the pixels beside it:
        most of its white is there."""
        if scale == 1:
            return found
        return "\n".join(line for line in found.splitlines()
                         if not re.fullmatch(r"(top|bottom|left|right) of a frame at .*: 0\.[789]\d*", line))

    def assert_fitted(self, browser, width):
        scale = min(1, width / CLIENT[0])
        drawn = browser.window_on_page()
        page = browser.script("return [innerWidth, document.documentElement.scrollWidth, visualViewport.scale]")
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
        ticked = ticked_in(copied) or set()
        missed = set(POWERS) - ticked if total else ticked
        self.assertEqual(copied, command(total), "out of reach: " + ", ".join(sorted(missed)))

    def test_devices(self):
        for name, (width, height), ratio in self.DEVICES:
            with self.subTest(name), Served() as served:
                browser = Browser(served, ratio, device=(width, height), engine=self.ENGINE)
                try:
                    shots = os.path.dirname(os.path.abspath(web_harness.PAGE))
                    with open(os.path.join(shots, f"web-{self.ENGINE.NAME}-{width}.png"), "wb") as shot:
                        shot.write(browser.engine.page_shot())
                    with self.subTest(name, check="fitted"):
                        self.assert_fitted(browser, width)
                    with self.subTest(name, check="colours"):
                        scale = browser.window_on_page()["width"] / CLIENT[0]
                        self.assertEqual(self.softened(browser.design_check(scale=scale), scale), "")
                    with self.subTest(name, check="a refusal note over the window, ended by a tap"):
                        scale = browser.window_on_page()["width"] / CLIENT[0]
                        browser.tap(HEAL_BOX)
                        browser.tap(HEAL_BOX)
                        browser.paste("0x40")
                        self.assertGreater(float(browser.design_check("note", scale=scale)), 0.5)
                        browser.tap(BACKGROUND)
                        self.assertIsNone(browser.note())
                    with self.subTest(name, check="every box ticked by a tap"):
                        self.assert_every_box_by_a_tap(browser, FULL)
                    with self.subTest(name, check="fitted still, the command field tapped"):
                        self.assert_fitted(browser, width)
                    browser.turn((height, width))
                    with self.subTest(name, check="turned, fitted"):
                        self.assert_fitted(browser, height)
                    with self.subTest(name, check="turned, every box unticked by a tap"):
                        self.assert_every_box_by_a_tap(browser, 0)
                finally:
                    browser.close()


for _engine in (Chromium, Firefox):  # and TouchWebKit below
    globals()["Touch" + _engine.NAME] = type("Touch" + _engine.NAME, (Touch, unittest.TestCase), {"ENGINE": _engine})


class TouchWebKit(Touch, unittest.TestCase):
    """WebKitGTK at a phone's and a tablet's width: its driver emulates no
    device and sends no touch, so its window is sized to the screen's CSS
    pixels at ratio 1 and clicked where a finger taps."""

    ENGINE = WebKit
    DEVICES = [(name, size, 1) for name, size, _ in Touch.DEVICES]


class FontSizes:
    """The user's font sizes as set in ENGINE's settings (WebKitGTK's
    MiniBrowser takes none). Under a minimum font size above the window's
    smallest text, the window is drawn larger as one: nothing in it runs
    past its box, and its design holds at the size shown. The page's own
    text follows the user's font size; the window keeps its design's."""

    ENGINE = None

    def test_minimum_font_size(self):
        with Served() as served:
            browser = Browser(served, engine=self.ENGINE, fonts={"minimum": 16})
            try:
                self.assertEqual(browser.overflowing(), [])
                self.assertEqual(browser.clipped_captions(), [])
                drawn = browser.window_on_page()
                scale = drawn["width"] / CLIENT[0]
                self.assertAlmostEqual(drawn["height"], CLIENT[1] * scale, delta=0.5)
                # The boxes' captions, the window's smallest text, at the minimum, as shown.
                caption = browser.script("return getComputedStyle(document.querySelector('#Form1 label')).fontSize")
                self.assertAlmostEqual(float(caption[:-2]) * browser.script(
                    "return Number(getComputedStyle(document.documentElement).getPropertyValue('--fit') || 1)"),
                    16, delta=0.1)
                self.assertEqual(Touch.softened(self, browser.design_check(scale=scale), scale), "")
                browser.click(TEAM_HEAL_CAPTION)
                self.assertEqual(browser.copied_command(), command(2048))
            finally:
                browser.close()

    def test_default_font_size(self):
        with Served() as served:
            browser = Browser(served, engine=self.ENGINE, fonts={"default": 24})
            try:
                sizes = browser.script("return ['footer', '#status'].map(s =>"
                                       "  getComputedStyle(document.querySelector(s)).fontSize)")
                self.assertEqual(sizes, ["18px", "22.5px"])  # 12 and 15 px at the usual 16
                drawn = browser.window_on_page()
                self.assertEqual((drawn["width"], drawn["height"]), CLIENT)
                self.assertEqual(browser.design_check(), "")
            finally:
                browser.close()


for _engine in (Chromium, Firefox):
    globals()["FontSizes" + _engine.NAME] = type("FontSizes" + _engine.NAME, (FontSizes, unittest.TestCase),
                                                 {"ENGINE": _engine})


class FailedStart(unittest.TestCase):
    """A start that cannot succeed says so on the page, in plain words."""

    def test_sentences(self):
        cases = [
            # As an old browser, or one whose administrator turned WebAssembly off.
            ("a browser without WebAssembly", (), "delete window.WebAssembly;", "This browser cannot run WebAssembly"),
            ("a server that lacks the program's .wasm", ("velkaris.wasm",), "",
             "Velkaris could not start in this browser"),
        ]
        for name, missing, before_the_page, sentence in cases:
            with self.subTest(name), Served(missing) as served:
                engine = Chromium()
                try:
                    if before_the_page:
                        engine.cdp("Page.addScriptToEvaluateOnNewDocument", source=before_the_page)
                    engine.open(served.url)
                    said = until(lambda: engine.script(
                        "const s = document.getElementById('status');"
                        "return !s.hidden && s.textContent.trim()"), 30, "the page's sentence")
                    self.assertTrue(said.startswith(sentence), said)
                    # A reader hears it at once, as an alert that has the focus.
                    nodes = engine.cdp("Accessibility.getFullAXTree")["nodes"]
                    alerts = [node for node in nodes
                              if not node.get("ignored") and node.get("role", {}).get("value") == "alert"]
                    self.assertEqual(len(alerts), 1, "alerts in the tree")
                    states = {p["name"]: p["value"].get("value") for p in alerts[0].get("properties", [])}
                    self.assertTrue(states.get("focused"), states)
                    by_id, words, pending = {node["nodeId"]: node for node in nodes}, [], list(alerts[0]["childIds"])
                    while pending:
                        node = by_id[pending.pop(0)]
                        if node.get("role", {}).get("value") == "StaticText":
                            words.append(node.get("name", {}).get("value", ""))
                        else:
                            pending[:0] = node.get("childIds", [])
                    self.assertEqual("".join(words), said)
                    self.assertEqual(engine.script("return document.activeElement.id"), "status")
                finally:
                    engine.close()


class Policy(unittest.TestCase):
    """The page runs under the Content-Security-Policy its server sends,
    with nothing refused: no inline script, handler or style."""

    def test_nothing_refused(self):
        with Served() as served:
            engine = Chromium()
            try:
                engine.cdp("Page.addScriptToEvaluateOnNewDocument", source=(
                    "window.testRefused = [];"
                    "addEventListener('securitypolicyviolation',"
                    "  e => testRefused.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile));"))
                engine.open(served.url)
                until(lambda: engine.script(web_harness.RUNNING), what="the program running")
                time.sleep(0.5)
                self.assertEqual(engine.script("return testRefused"), [])
                self.assertEqual(engine.script("return document.querySelectorAll('script:not([src])').length"), 0)
            finally:
                engine.close()


if __name__ == "__main__":
    web_harness.PAGE, web_harness.DESIGN_CHECK, web_browsers.TEXT_EDITOR = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
