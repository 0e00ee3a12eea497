"""Finding a program's window on the tests' X server."""

import subprocess
import time


def find_window(*criteria, within=30):
    """The first visible window that `xdotool search` finds by `criteria`
    (`--name`, `--pid`, ...), or None after `within` seconds. xdotool gives
    up at once when a window it looks at goes away meanwhile (a browser's
    popup, Wine's own windows), so it is asked again until the time is up."""
    deadline = time.monotonic() + within
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", *map(str, criteria)],
                               capture_output=True, text=True, timeout=within).stdout.split()
        if found:
            return found[0]
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)
