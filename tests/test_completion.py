"""The bash completion (app/velkaris.bash) in a real bash.

Its function is called as bash calls it, with COMP_WORDS and COMP_CWORD, in a
bash started with no start-up files; then an interactive bash on a terminal
is typed into, Tab included, as a user does. VELKARIS_BINARY names the program,
whose own list of names the completion must offer.
"""

import os
import pty
import re
import select
import shlex
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

COMPLETION = Path(__file__).resolve().parent.parent / "app" / "velkaris.bash"
BINARY = os.environ.get("VELKARIS_BINARY", "velkaris")
NAMES = ["heal", "jump", "speed", "push", "pull", "mind-trick", "grip", "lightning", "rage", "protect",
         "absorb", "team-heal", "team-force", "drain", "sense", "saber-offense", "saber-defense",
         "saber-throw", "all"]


def completions(words, folder=None):
    """What the completion offers for the command line `words`, the last one being completed."""
    script = (f"source {shlex.quote(str(COMPLETION))}\n"
              f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
              f"COMP_CWORD={len(words) - 1}\n"
              "_velkaris velkaris\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                            cwd=folder, check=True)
    if result.stderr:
        raise AssertionError(result.stderr)
    return [line for line in result.stdout.splitlines() if line]


class CompletionFunction(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "server.cfg").write_text("8256\n")
            Path(folder, "sessions").mkdir()
            cases = [
                ("options", ["velkaris", "--"], ["--help", "--version", "--powers", "--command", "--mask"]),
                ("options from --p", ["velkaris", "--p"], ["--powers"]),
                ("every name after --command", ["velkaris", "--command", ""], NAMES),
                ("names after --mask, from a prefix", ["velkaris", "--mask", "saber-"],
                 ["saber-offense", "saber-defense", "saber-throw"]),
                ("a name typed in capitals", ["velkaris", "--command", "Team-H"], ["team-heal"]),
                ("the next name after one", ["velkaris", "--mask", "heal", "gr"], ["grip"]),
                ("names after --command, however far", ["velkaris", "--command", "heal", "grip", "a"],
                 ["absorb", "all"]),
                ("files after --powers", ["velkaris", "--powers", "se"], ["server.cfg", "sessions"]),
                ("files for the window", ["velkaris", "ser"], ["server.cfg"]),
                ("files after --", ["velkaris", "--powers", "--", "-"], []),
                ("nothing after --help", ["velkaris", "--help", ""], []),
                ("nothing after --version", ["velkaris", "--version", "--"], []),
            ]
            for tag, words, offered in cases:
                with self.subTest(tag):
                    self.assertEqual(sorted(completions(words, folder)), sorted(offered))

    def test_names_are_the_programs_own(self):
        # The names its refusal lists, as the program itself spells them.
        refused = subprocess.run([BINARY, "--mask", "hael"], capture_output=True, text=True,
                                 env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        self.assertEqual(refused.returncode, 2, refused.stderr)
        listed = re.search(r"the powers are (.*), or all for every one of them", refused.stderr)
        self.assertIsNotNone(listed, refused.stderr)
        self.assertEqual(completions(["velkaris", "--command", ""]), listed.group(1).split(", ") + ["all"])
        # And each of them is a name it takes.
        taken = subprocess.run([BINARY, "--mask", *NAMES], capture_output=True, text=True)
        self.assertEqual((taken.returncode, taken.stdout), (0, "262143\n"), taken.stderr)


class TypedWithTab(unittest.TestCase):
    """An interactive bash on a terminal: the line as Tab leaves it."""

    def typed(self, text, folder):
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                       {"PATH": os.environ["PATH"], "TERM": "dumb", "PS1": "$ ", "HOME": folder})
        try:
            os.write(terminal, f"source {shlex.quote(str(COMPLETION))}\n".encode())
            os.write(terminal, text.encode())
            # Tab, then the line as bash holds it, echoed behind a marker.
            os.write(terminal, b"\t")
            time.sleep(0.3)
            os.write(terminal, b"\x01echo '>'\x05'<'\n")
            seen = b""
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and not re.search(rb">velkaris[^\r\n]*<\r?\n", seen):
                if select.select([terminal], [], [], 0.5)[0]:
                    try:
                        seen += os.read(terminal, 4096)
                    except OSError:
                        break
            match = re.search(rb">(velkaris[^\r\n]*)<\r?\n", seen)
            self.assertIsNotNone(match, seen.decode(errors="replace"))
            return match.group(1).decode()
        finally:
            os.write(terminal, b"exit\n")
            os.waitpid(pid, 0)
            os.close(terminal)

    def test_tab(self):
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "server.cfg").write_text("8256\n")
            for typed, line in [("velkaris --com", "velkaris --command "),
                                ("velkaris --command saber-d", "velkaris --command saber-defense "),
                                ("velkaris --mask heal team-f", "velkaris --mask heal team-force "),
                                ("velkaris --powers serv", "velkaris --powers server.cfg ")]:
                with self.subTest(typed):
                    self.assertEqual(self.typed(typed, folder), line)


if __name__ == "__main__":
    unittest.main()
