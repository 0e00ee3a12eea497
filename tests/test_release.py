"""scripts/release refuses, before building anything, a tree that its release
files could not be made from the same bytes of: one with changes not
committed, or one without git history. Run on a fresh clone of this commit."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

PROJECT = Path(__file__).resolve().parent.parent


def release(tree):
    # In a session of its own, so that a release that goes on to build is stopped whole.
    process = subprocess.Popen([str(tree / "scripts" / "release")], cwd=tree, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise AssertionError("scripts/release went on to build instead of refusing")
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = self.folder / "velkaris"
        # The working tree as it is, committed as one commit: the refusals, not this tree's history, are tested.
        shutil.copytree(PROJECT, self.tree, ignore=lambda folder, names: [
            name for name in names
            if Path(folder) == PROJECT and (name in (".git", "build", "release") or name.startswith("build-"))])
        git = ["git", "-C", str(self.tree), "-c", "user.name=t", "-c", "user.email=t@t.invalid"]
        subprocess.run(git[:3] + ["init", "-q"], check=True)
        subprocess.run(git[:3] + ["add", "-A"], check=True)
        subprocess.run(git + ["commit", "-q", "-m", "t"], check=True)

    def assertRefused(self, words):
        result = release(self.tree)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(words, result.stderr)
        self.assertFalse((self.tree / "release").exists(), "a refused release left a folder")
        self.assertFalse((self.tree / "build-package").exists(), "a refused release started building")

    def test_changed_file(self):
        with open(self.tree / "README.md", "a") as readme:
            readme.write("\nA change.\n")
        self.assertRefused("uncommitted or untracked changes")

    def test_untracked_file(self):
        (self.tree / "notes.txt").write_text("mine\n")
        self.assertRefused("uncommitted or untracked changes")

    def test_no_history(self):
        shutil.rmtree(self.tree / ".git")
        self.assertRefused("no git history")


if __name__ == "__main__":
    unittest.main()
