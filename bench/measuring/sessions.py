"""The display sessions the programs are measured in: X11, Wayland, Wine."""

import os
import secrets
import select
import subprocess
import sys
import time

from measuring.programs import (BUILD_DIR, PROGRAMS, PROJECT_ROOT, WINDOWS_BUILD_DIR, WINDOWS_PROGRAMS, BenchError,
                                command_output)


class DisplaySession:
    """A display server the driver starts and, on leaving, stops with all it started since."""

    programs = PROGRAMS
    windows = False  # the programs are Windows ones, under Wine
    server_pid = None  # a server whose CPU counts beside each program's (wineserver)
    drawing = False  # the clock also says when the window was first drawn ("drawn_ns NS")

    def __init__(self, work, processes):
        self.work = work
        self.processes = processes
        self.environment = {}
        self.server = None

    def __exit__(self, *_):
        self.processes.stop_since(self.server)


class X11Session(DisplaySession):
    """A private Xvfb at 96 dpi; bench_map_clock times each window to its MapNotify
    and to the first drawing in it, its first XDamage notify after the map."""

    description = "Xvfb at 96 dpi"
    wayland = False
    drawing = True

    def __enter__(self):
        cookie = secrets.token_hex(16)
        server_auth = self.work / "server.auth"
        client_auth = self.work / "client.auth"
        server_auth.touch()
        client_auth.touch()
        # The server loads every cookie in its file whatever display it names; the
        # clients' file gets the real display once Xvfb has chosen a free one.
        add_cookie(server_auth, ":0", cookie)
        read_end, write_end = os.pipe()
        with open(self.work / "xvfb.log", "ab") as log:
            # -noreset: the server would otherwise reset whenever its last client
            # leaves, and a program started at that moment could not connect.
            self.server = self.processes.start(
                ["Xvfb", "-displayfd", write_end, "-auth", server_auth, "-screen", "0", "1280x1024x24",
                 "-dpi", "96", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        os.close(write_end)
        with open(read_end) as chosen:
            if not select.select([chosen], [], [], 10)[0]:
                raise BenchError("Xvfb chose no display within 10 s")
            # Read to the newline: the number and the newline come in two writes,
            # and Xvfb dies if the second one finds the pipe closed.
            number = chosen.readline().strip()
        if not number or self.server.poll() is not None:
            raise BenchError("Xvfb did not start")
        display = f":{number}"
        add_cookie(client_auth, display, cookie)

        self.environment = dict(os.environ, DISPLAY=display, XAUTHORITY=str(client_auth), QT_QPA_PLATFORM="xcb")
        self.environment.pop("WAYLAND_DISPLAY", None)
        if subprocess.run(["xdpyinfo"], env=self.environment, stdout=subprocess.DEVNULL).returncode != 0:
            raise BenchError(f"cannot talk to Xvfb on {display}")
        return self

    def clock(self, program):
        """The command that starts a program, prints "pid N", then
        "mapped_ns NS width W height H" once its first window is mapped,
        then "drawn_ns NS" once the program has drawn into it."""
        return [BUILD_DIR / "bench/bench_map_clock", BUILD_DIR / program.binary]


def add_cookie(file, display, cookie):
    if subprocess.run(["xauth", "-q", "-f", file, "add", display, ".", cookie]).returncode != 0:
        raise BenchError(f"xauth could not write {file.name}")


class WaylandSession(DisplaySession):
    """The tests' headless sway session; sway_map_clock.py times each window to
    sway's "new" window event, which sway sends when the first frame arrives."""

    description = "headless sway (tests/wayland_session)"
    wayland = True

    def __enter__(self):
        # The session script builds its environment from nothing; a shell inside
        # it writes that environment down and then holds the session open.
        written = self.work / "wayland.env"
        with open(self.work / "wayland_session.log", "ab") as log:
            self.server = self.processes.start(
                [PROJECT_ROOT / "tests/wayland_session", "sh", "-c", 'env -0 > "$0.part" && mv "$0.part" "$0" '
                 "&& exec sleep infinity", written], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while not written.exists():
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise BenchError("the Wayland session did not start")
            time.sleep(0.05)
        pairs = (entry.partition("=") for entry in written.read_text().split("\0") if entry)
        self.environment = {name: value for name, _, value in pairs}
        # The same locale and nothing else of the driver's own.
        self.environment["LC_ALL"] = "C.UTF-8"
        return self

    def clock(self, program):
        return [sys.executable, PROJECT_ROOT / "bench/sway_map_clock.py", BUILD_DIR / program.binary]


class WineSession(X11Session):
    """The Windows programs under Wine, on a private Xvfb at 96 dpi, in a Wine
    prefix of the run's own. Its server stays up between starts, as Windows
    itself does, and its CPU is measured beside each program's."""

    programs = WINDOWS_PROGRAMS
    windows = True

    def __enter__(self):
        super().__enter__()
        self.environment.update(WINEPREFIX=str(self.work / "wine"), WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree=;mshtml=")
        self.description = f"{command_output(['wine', '--version'], 'Wine')} on Xvfb at 96 dpi"
        (self.work / "wine").mkdir()
        with open(self.work / "wine.log", "ab") as log:
            self.wineserver = self.processes.start(["wineserver", "--foreground", "--persistent"],
                                                   env=self.environment, stdout=log, stderr=subprocess.STDOUT)
            if subprocess.run(["wineboot", "--init"], env=self.environment, stdout=log, stderr=log,
                              timeout=300).returncode != 0:
                raise BenchError("wineboot could not make the Wine prefix")
        return self

    def __exit__(self, *_):
        subprocess.run(["wineserver", "--kill"], env=self.environment)
        super().__exit__()

    def clock(self, program):
        return [BUILD_DIR / "bench/bench_map_clock", "wine", WINDOWS_BUILD_DIR / program.binary]

    @property
    def server_pid(self):
        return self.wineserver.pid


SESSIONS = (X11Session, WaylandSession)
