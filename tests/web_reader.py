"""What a screen reader meets on the page, read from Chromium's
accessibility tree through DevTools (Accessibility.getFullAXTree), as a
reader arriving on the page finds it: nothing pressed first; and the
actions Firefox's own tree offers."""

import time
import unittest

from web_browsers import FirefoxAccessible
from web_harness import (ALL_CENTRE, FULL, HEAL_BOX, POWERS, RESET_CENTRE, TEAM_HEAL_CAPTION, OnePage, command,
                         until)

__all__ = ["ScreenReader", "ReaderActionsFirefox"]


class ScreenReader(OnePage, unittest.TestCase):
    """The window's controls by name and state, the command as its field's
    value, and the refusal note through the page's polite live region."""

    def tree(self):
        return self.browser.engine.cdp("Accessibility.getFullAXTree")["nodes"]

    def controls(self, role):
        """Name, then checked state or value, of each control in the tree with `role`."""
        found = []
        for node in self.tree():
            if node.get("ignored") or node.get("role", {}).get("value") != role:
                continue
            state = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}.get("checked")
            found.append((node.get("name", {}).get("value"), state or node.get("value", {}).get("value")))
        return found

    def ticked(self):
        return sorted(name for name, state in self.controls("checkbox") if state == "true")

    def live_region(self):
        """The text of the page's one polite live region in the tree."""
        nodes = self.tree()
        by_id = {node["nodeId"]: node for node in nodes}
        regions = [node for node in nodes if not node.get("ignored") and any(
            p["name"] == "live" and p["value"].get("value") == "polite" for p in node.get("properties", []))]
        self.assertEqual(len(regions), 1, "polite live regions in the tree")
        words, pending = [], list(regions[0].get("childIds", []))
        while pending:
            node = by_id.get(pending.pop(0))
            if node and node.get("role", {}).get("value") == "StaticText":
                words.append(node.get("name", {}).get("value", ""))
            elif node:
                pending[:0] = node.get("childIds", [])
        return "".join(words)

    def press(self, box_id):
        """A reader's press on a box: its default action, on the element itself."""
        self.browser.script("document.getElementById(arguments[0]).click()", box_id)
        time.sleep(0.1)

    def test_on_arrival(self):
        """A fresh page, nothing pressed: 18 boxes named by their captions,
        unticked; "ALL" and "Reset" as buttons with their keys; the three
        fields, the command as its field's value; nothing of the hidden
        labels, frames or line."""
        self.browser.load()
        self.assertEqual(sorted(self.controls("checkbox")), sorted((power, "false") for power in POWERS))
        self.assertCountEqual([name for name, _ in self.controls("button")], ["ALL", "Reset"])
        fields = dict(self.controls("textbox"))
        self.assertEqual(fields.get("Console command"), command(0), fields)
        self.assertCountEqual(fields, ["Console command", "Instructions", "Title"])
        keys = self.browser.script("return ['Label6', 'Label1'].map(id => document.getElementById(id)"
                                   ".getAttribute('aria-keyshortcuts'))")
        self.assertEqual(keys, ["Alt+A", "Alt+R"])
        heard = " ".join(node.get("name", {}).get("value", "") for node in self.tree() if not node.get("ignored"))
        self.assertNotIn("set g_forcePowerDisable", heard.replace(command(0), ""))  # Label2, never read out
        self.assertEqual(self.live_region(), "")

    def test_states_and_command_follow_the_window(self):
        browser = self.browser
        cases = [
            ("Reset by a click", lambda: browser.click(RESET_CENTRE), [], 0),
            ("Heal's box and Team heal's caption clicked", lambda: (browser.click(HEAL_BOX),
                                                                    browser.click(TEAM_HEAL_CAPTION)),
             ["Heal", "Team heal"], 2049),
            ("ALL by a click", lambda: browser.click(ALL_CENTRE), sorted(POWERS), FULL),
            ("Grip pressed by the reader", lambda: self.press("Check7"), sorted(set(POWERS) - {"Grip"}), FULL - 64),
            ("Reset by a click, then Drain pressed by the reader",
             lambda: (browser.click(RESET_CENTRE), self.press("Check14")), ["Drain"], 8192),
        ]
        for name, step, ticked, total in cases:
            with self.subTest(name):
                step()
                self.assertEqual(self.ticked(), ticked)
                until(lambda: ("Console command", command(total)) in self.controls("textbox"), 5,
                      "the command's value in the tree")

    def test_refusal_note_heard(self):
        browser = self.browser
        browser.click(HEAL_BOX)
        browser.click(HEAL_BOX)  # the focus on a box, out of the command field
        browser.paste("0x40")
        heard = self.live_region()
        self.assertTrue(heard.startswith("The clipboard holds no mask. Paste or drop a number"), heard)
        self.assertEqual(heard, browser.note())
        browser.click(RESET_CENTRE)  # a click ends the note
        self.assertIsNone(browser.note())
        self.assertEqual(self.live_region(), "")


class ReaderActionsFirefox(OnePage, unittest.TestCase):
    """The actions a reader offers on each element, from Firefox's own
    accessibility tree: a click only where the page's element takes one,
    not on the window's group (Firefox offers a click on any element that
    listens for one)."""

    ENGINE = FirefoxAccessible

    def test_actions(self):
        def built():
            found = self.browser.engine.accessibles()
            return found if ["grouping", "Velkaris"] in [node[:2] for node in found] else None
        tree = until(built, 10, "Firefox's accessibility tree")
        actions = {(role, name): actions for role, name, actions in tree if role != "text leaf"}
        self.assertEqual(actions[("grouping", "Velkaris")], [])
        self.assertEqual(actions[("pushbutton", "ALL")], ["click"])
        self.assertEqual(actions[("checkbutton", "Heal")], ["check"])
