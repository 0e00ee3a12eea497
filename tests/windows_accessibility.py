#!/usr/bin/python3
"""What Narrator and NVDA read of velkaris.exe, through UI Automation: the
.exe under Wine 10 (the first Wine with a UI Automation client) on the tests'
X server, read by the tests' own client (uia_reader.cpp), built here with
MinGW. Run by tests/windows_reader, which scripts/windows --test starts:
    tests/desktop_session python3 tests/windows_accessibility.py ZIP

Wine 10's client answers an element's type, name, access key, focus and
rectangle, but routes no control pattern: a box's toggle state, the command
field's value and "ALL"'s Invoke come back as unanswered (E_NOTIMPL), and it
delivers no notification events. Where it cannot answer, these tests say so
and take the path a user of the same reader would (the access key, a click
at the element's rectangle); what Windows itself answers there is what Qt's
UI Automation provider reads from the accessible interfaces that the widget
tests check (tst_accessibility: checkable and checked for Toggle, the text
of the field for Value, the press action for Invoke)."""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from x11_windows import find_window

ZIP = None  # from the command line
TITLE = "Velkaris"
HERE = os.path.dirname(os.path.abspath(__file__))

# What a reader meets, in the order it walks the window: the design's tab
# order, "Reset" and "ALL" where their tab positions put them.
# (control type, name, access key, keyboard focusable)
ELEMENTS = [
    ("Window", "Velkaris", "-", "focusable"),
    ("CheckBox", "Heal", "-", "focusable"),
    ("CheckBox", "Jump", "-", "focusable"),
    ("CheckBox", "Speed", "-", "focusable"),
    ("CheckBox", "Push", "-", "focusable"),
    ("CheckBox", "Mind Trick", "-", "focusable"),
    ("CheckBox", "Grip", "-", "focusable"),
    ("CheckBox", "Lightning", "-", "focusable"),
    ("CheckBox", "Rage", "-", "focusable"),
    ("CheckBox", "Protect", "-", "focusable"),
    ("CheckBox", "Absorb", "-", "focusable"),
    ("CheckBox", "Team heal", "-", "focusable"),
    ("CheckBox", "Team Force", "-", "focusable"),
    ("CheckBox", "Drain", "-", "focusable"),
    ("CheckBox", "Sense", "-", "focusable"),
    ("CheckBox", "Saber Offense", "-", "focusable"),
    ("Button", "Reset", "Alt+R", "-"),
    ("Edit", "Console command", "-", "focusable"),
    ("Button", "ALL", "Alt+A", "-"),
    ("CheckBox", "Saber Defense", "-", "focusable"),
    ("CheckBox", "Saber Throw", "-", "focusable"),
    ("Edit", "Instructions", "-", "focusable"),
    ("Edit", "Title", "-", "focusable"),
    ("CheckBox", "Pull", "-", "focusable"),
]
UNANSWERED = "?"  # the reader's mark for what this UI Automation cannot answer
UNANSWERED_EXIT = 3  # its exit status when a pattern cannot be had


def command(total):
    return f'set g_forcePowerDisable "{total}"'


class Element:
    """One line of `uia_reader list`."""

    def __init__(self, line):
        fields = line.split("\t")
        (self.type, self.name, self.access_key, self.accelerator, self.focusable, self.focused,
         self.toggle, self.value, self.read_only, rectangle) = fields
        self.rectangle = tuple(int(n) for n in rectangle.split(","))  # left, top, width, height

    def centre(self):
        left, top, width, height = self.rectangle
        return left + width // 2, top + height // 2

    def __repr__(self):
        return "\t".join((self.type, self.name, self.access_key, self.focusable, self.focused, self.toggle,
                          self.value, self.read_only))


class TestWindowsReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        work = cls.work.name
        cls.reader = os.path.join(work, "uia_reader.exe")
        subprocess.run(["x86_64-w64-mingw32-g++-posix", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror",
                        "-municode", "-static", "-o", cls.reader, os.path.join(HERE, "uia_reader.cpp"),
                        "-lole32", "-loleaut32", "-luuid"], check=True)
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(work)
        cls.exe = next(os.path.join(root, "velkaris.exe") for root, _, files in os.walk(work)
                       if "velkaris.exe" in files)
        cls.environment = dict(os.environ, WINEPREFIX=os.path.join(work, "wine"), WINEDEBUG="-all")
        version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                                 env=cls.environment).stdout.strip()
        if int(version.split("-")[1].split(".")[0]) < 10:
            raise RuntimeError(f"{version} has no UI Automation client: Wine 10 or later is needed")
        subprocess.run(["wineboot", "--init"], env=cls.environment, check=True, capture_output=True)
        # Qt's calls into UI Automation's core, as Wine traces them: the one
        # way to see a notification raised, as Wine delivers none.
        cls.trace = open(os.path.join(work, "velkaris.log"), "w+", encoding="utf-8", errors="replace")
        cls.program = subprocess.Popen(["wine", cls.exe], env=dict(cls.environment, WINEDEBUG="-all,+uiautomation"),
                                       stdout=subprocess.DEVNULL, stderr=cls.trace)
        cls.window = find_window("--name", f"^{TITLE}$", within=60)
        if cls.window is None:
            raise RuntimeError("velkaris.exe showed no window in 60 s")

    @classmethod
    def tearDownClass(cls):
        cls.program.terminate()
        subprocess.run(["wineserver", "-k"], env=cls.environment)
        subprocess.run(["wineserver", "-w"], env=cls.environment)
        cls.trace.close()
        cls.work.cleanup()

    def read(self, *arguments, check=True):
        done = subprocess.run(["wine", self.reader, TITLE, *arguments], capture_output=True, text=True,
                              encoding="utf-8", env=self.environment, timeout=120)
        if check and done.returncode:
            self.fail(f"uia_reader {' '.join(arguments)}: {done.stderr.strip()}")
        return done

    def elements(self):
        # The window's interface can be asked for before its controls hold their texts.
        for _ in range(20):
            listed = [Element(line) for line in self.read("list").stdout.splitlines()]
            if listed and listed[0].name == TITLE:
                return listed
            time.sleep(0.5)
        self.fail("the reader found no window named " + TITLE)

    def element(self, name):
        return next(e for e in self.elements() if e.name == name)

    def window_keys(self, *keys):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window], check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def copied_command(self):
        """The command as Ctrl+C copies it from the window, read from the X clipboard that Wine shares."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=True)
        self.window_keys("ctrl+c")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            copied = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                    text=True).stdout
            if copied:
                return copied
            time.sleep(0.2)
        return ""

    def reset(self):
        self.window_keys("alt+r")
        self.assertEqual(self.copied_command(), command(0))

    def test_1_elements_in_tab_order(self):
        listed = self.elements()
        print("\n" + "\n".join(repr(e) for e in listed), file=sys.stderr)
        self.assertEqual([(e.type, e.name, e.access_key, e.focusable) for e in listed], ELEMENTS)
        self.assertEqual([e.name for e in listed[1:] if e.focused == "focused"], ["Heal"])
        # Each element lies inside the window, where a reader's click lands on it.
        window = listed[0].rectangle
        for e in listed[1:]:
            left, top, width, height = e.rectangle
            self.assertTrue(width > 0 and height > 0 and left >= window[0] and top >= window[1]
                            and left + width <= window[0] + window[2] and top + height <= window[1] + window[3],
                            f"{e.name} at {e.rectangle}, outside the window at {window}")

    def test_2_box_clicked_where_the_reader_places_it(self):
        self.reset()
        x, y = self.element("Jump").centre()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)
        self.assertEqual(self.copied_command(), command(2))
        after = {e.name: e for e in self.elements()}
        self.assertEqual([name for name, e in after.items() if e.focused == "focused" and name != TITLE], ["Jump"])
        if after["Jump"].toggle == UNANSWERED:
            print("\nWine routes no Toggle pattern: the boxes' state goes unread here", file=sys.stderr)
        else:
            self.assertEqual(after["Jump"].toggle, "on")
            self.assertEqual(after["Heal"].toggle, "off")
        if after["Console command"].value == UNANSWERED:
            print("Wine routes no Value pattern: the command field's value goes unread here", file=sys.stderr)
        else:
            self.assertEqual(after["Console command"].value, '"' + command(2) + '"')
            self.assertEqual(after["Console command"].read_only, "editable")

    def test_3_all_pressed_as_a_reader_does(self):
        self.reset()
        done = self.read("invoke", "ALL", check=False)
        if done.returncode == UNANSWERED_EXIT:
            # Wine routes no Invoke pattern: its user reaches "ALL" by the access key the reader announced.
            print("\nWine routes no Invoke pattern: ALL pressed by its access key", file=sys.stderr)
            key = self.element("ALL").access_key
            self.assertEqual(key, "Alt+A")
            self.window_keys(key.lower())
        else:
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.copied_command(), command(262143))

    def test_4_refusal_note_is_announced(self):
        listening = subprocess.Popen(["wine", self.reader, TITLE, "events", "8"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, encoding="utf-8", env=self.environment)
        self.assertEqual(listening.stdout.readline().strip(), "listening")
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="0x40", text=True, check=True)
        self.window_keys("ctrl+v")
        heard = listening.communicate(timeout=60)[0]
        self.trace.flush()
        self.trace.seek(0)
        raised = [line for line in self.trace if "UiaRaiseNotificationEvent" in line]
        print("\n" + "".join(raised) + heard, file=sys.stderr)
        self.assertTrue(any("holds no mask" in line for line in raised),
                        "no UI Automation notification carried the note's text")
        if "notification" in heard:
            self.assertIn("holds no mask", heard)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: windows_accessibility.py ZIP [unittest options]")
    ZIP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
