#!/usr/bin/env python3
"""scripts/bench builds the benchmarks into build-bench/ and measures Velkaris
against three baselines built and measured in the same run:
  (a) a bare 470x216 Qt window,
  (b) the same with one line edit rewritten by a 1 ms precise timer,
  (c) a bare 1 ms timerfd loop, the machine's wake-up floor.
Measures on X11 (Xvfb) and on Wayland (headless sway, tests/wayland_session)
and prints a table of medians, ranges and ratios for each. Measures only: it never fails
because a number is high.

Usage: scripts/bench           start-up, idle CPU, memory, in-process timings,
                               reading a mask out of long text
       scripts/bench --soak    Velkaris's memory over a long run
       scripts/bench --windows velkaris.exe beside (a) and (b) cross-built with
                               the same static Qt (build-bench-windows/), under
                               Wine on Xvfb: start-up, idle CPU, memory
       scripts/bench --web     the web page beside its floors, the same elements
                               without a script and with a 1 ms field timer,
                               in headless Chromium (bench/web_driver.py)

Settings (environment):
  BENCH_STARTUP_RUNS    start-ups per program                    (20)
  BENCH_IDLE_WINDOWS    idle measurements per program            (5)
  BENCH_IDLE_SECONDS    length of one idle measurement           (10)
  BENCH_MEMORY_SECONDS  ticking time before memory is read again (60)
  BENCH_SETTLE_SECONDS  wait after the window appears            (2)
  BENCH_REPETITIONS     repetitions of each in-process timing    (10)
  BENCH_SOAK_SECONDS    length of the soak                       (600)
  BENCH_SOAK_INTERVAL   seconds between soak samples             (10)
"""

import csv
import dataclasses
import datetime
import math
import os
import re
import secrets
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

PROJECT_ROOT = Path(__file__).resolve().parent.parent
BUILD_DIR = PROJECT_ROOT / "build-bench"
WINDOWS_BUILD_DIR = PROJECT_ROOT / "build-bench-windows"
EXPECTED_SIZE = "470x216"
NAN = float("nan")


class BenchError(Exception):
    """A measurement that cannot go on; everything started so far is stopped."""


@dataclass(frozen=True)
class Settings:
    startup_runs: int = 20
    idle_windows: int = 5
    idle_seconds: float = 10
    memory_seconds: float = 60
    settle_seconds: float = 2
    repetitions: int = 10
    soak_seconds: int = 600
    soak_interval: int = 10

    @classmethod
    def from_environment(cls):
        values = {}
        for field in dataclasses.fields(cls):
            name = "BENCH_" + field.name.upper()
            text = os.environ.get(name)
            if text is None:
                continue
            try:
                values[field.name] = field.type(text)
            except ValueError:
                kind = "whole number" if field.type is int else "number"
                raise BenchError(f"{name} must be a {kind}, not {text!r}") from None
        return cls(**values)


def seconds(value):
    """10.0 reads as "10" in a heading, 0.5 as "0.5"."""
    return f"{value:g}"


@dataclass(frozen=True)
class Program:
    key: str
    tag: str  # how headings name it
    label: str  # how rows name it
    binary: str  # under the build folder
    windowed: bool = True


PROGRAMS = (
    Program("a", "(a)", "(a) bare window", "bench/bench_bare_window"),
    Program("b", "(b)", "(b) field + 1 ms timer", "bench/bench_ticking_field"),
    Program("c", "(c)", "(c) timerfd floor", "bench/bench_timerfd_floor", windowed=False),
    Program("v", "Velkaris", "Velkaris", "velkaris"),
)
# Under Wine: the two Qt baselines and the program, all Windows programs.
WINDOWS_PROGRAMS = (
    Program("a", "(a)", "(a) bare window", "bench_bare_window.exe"),
    Program("b", "(b)", "(b) field + 1 ms timer", "bench_ticking_field.exe"),
    Program("v", "Velkaris", "Velkaris", "velkaris.exe"),
)
BY_KEY = {program.key: program for program in PROGRAMS}


@dataclass(frozen=True)
class Measure:
    name: str
    heading: str
    baseline: str  # key of the program every ratio is taken to
    programs: str  # keys of the programs it has rows for
    decimals: int
    scale: float = 1  # divides what was recorded: kB into MiB


def measures(settings, wine=False):
    """The report's sections, in order. Under Wine there is no (c), and
    wineserver's own CPU is shown beside each program's."""
    if wine:
        return tuple(dataclasses.replace(m, baseline="b" if m.baseline == "c" else m.baseline,
                                         programs=m.programs.replace("c", ""))
                     for m in native_measures(settings)
                     if m.name != "wakeup_cost") + (
            Measure("cpu_server", "wineserver's CPU (% of one core) in the same windows", "b", "abv", 2),)
    return native_measures(settings)


def native_measures(settings):
    s = settings
    idle = f"{s.idle_windows} × {seconds(s.idle_seconds)} s"
    ticking = f"after {seconds(s.memory_seconds)} s of ticking"
    return (
        Measure("startup", f"start-up, exec to window mapped (ms), {s.startup_runs} runs each",
                "a", "abv", 1),
        Measure("cpu", f"idle CPU (% of one core), {idle}", "b", "abcv", 2),
        Measure("wakeups", "wake-ups per second (context switches), same windows", "c", "abcv", 0),
        Measure("wakeup_cost", "CPU time per wake-up (µs), same windows", "c", "bcv", 1),
        Measure("rss_start", f"VmRSS after start-up (MiB), {s.idle_windows} starts", "b", "abcv", 2, 1024),
        Measure("hwm_start", "VmHWM after start-up (MiB), same starts", "b", "abcv", 2, 1024),
        Measure("pss_start", "PSS after start-up (MiB), same starts", "b", "abcv", 2, 1024),
        Measure("rss_end", f"VmRSS {ticking} (MiB), one run, all at once", "b", "abcv", 2, 1024),
        Measure("hwm_end", f"VmHWM {ticking} (MiB), same run", "b", "abcv", 2, 1024),
        Measure("pss_end", f"PSS {ticking} (MiB), same run", "b", "abcv", 2, 1024),
    )


@dataclass(frozen=True)
class Operation:
    name: str  # the benchmark's function in bench/operations.cpp
    label: str


OPERATIONS = (
    Operation("TickUnchanged", "one tick, total unchanged"),
    Operation("TickChanged", "one tick after a change"),
    Operation("Toggle", "TogglePower"),
    Operation("SelectAll", '"ALL" from nothing'),
    Operation("Reset", '"Reset" from everything'),
    Operation("BuildAndShow", "Form1 built and shown, warm"),
)


@dataclass(frozen=True)
class Target:
    label: str
    value: float  # NaN when it could not be measured
    limit: float
    decimals: int


class Processes:
    """Every process the driver started, so that every way out stops them."""

    def __init__(self):
        self.running = []

    def start(self, command, **options):
        process = subprocess.Popen([str(part) for part in command], **options)
        self.running.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process.stdout is not None:
            process.stdout.close()
        self.running.remove(process)

    def stop_since(self, first):
        """Stops a process and every one started after it, newest first: programs go
        before the display they would die noisily without."""
        if first in self.running:
            for process in reversed(self.running[self.running.index(first):]):
                self.stop(process)

    def stop_all(self):
        if self.running:
            self.stop_since(self.running[0])


class DisplaySession:
    """A display server the driver starts and, on leaving, stops with all it started since."""

    programs = PROGRAMS
    windows = False  # the programs are Windows ones, under Wine
    server_pid = None  # a server whose CPU counts beside each program's (wineserver)

    def __init__(self, work, processes):
        self.work = work
        self.processes = processes
        self.environment = {}
        self.server = None

    def __exit__(self, *_):
        self.processes.stop_since(self.server)


class X11Session(DisplaySession):
    """A private Xvfb at 96 dpi; bench_map_clock times each window to its MapNotify."""

    description = "Xvfb at 96 dpi"
    wayland = False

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
        "mapped_ns NS width W height H" once its first window is mapped."""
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


@dataclass(frozen=True)
class ThreadTimes:
    ran_ns: int
    switches: int
    name: str = ""


NO_TIME = ThreadTimes(0, 0)


def thread_times(pid):
    """Run time and context switches of each of a process's threads, by thread id."""
    task = Path(f"/proc/{pid}/task")
    try:
        tids = os.listdir(task)
    except FileNotFoundError:
        return {}  # the process is gone, which its caller finds out next
    threads = {}
    for tid in tids:
        try:
            ran_ns = int((task / tid / "schedstat").read_text().split()[0])
            status = (task / tid / "status").read_text()
            name = (task / tid / "comm").read_text().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended while being read
        switches = re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", status, re.M)
        threads[tid] = ThreadTimes(ran_ns, sum(map(int, switches)), name)
    return threads


def cpu_and_wakeups(before, after, wall_ns):
    """CPU as % of one core and wake-ups per second; a thread born in between counts from zero."""
    ran = sum(now.ran_ns - before.get(tid, NO_TIME).ran_ns for tid, now in after.items())
    switched = sum(now.switches - before.get(tid, NO_TIME).switches for tid, now in after.items())
    return ran / wall_ns * 100, switched / (wall_ns / 1e9)


def cpu_by_thread(before, after, wall_ns):
    """CPU as % of one core by thread name; threads of one name add up."""
    shares = {}
    for tid, now in after.items():
        ran = now.ran_ns - before.get(tid, NO_TIME).ran_ns
        shares[now.name] = shares.get(now.name, 0) + ran / wall_ns * 100
    return shares


def memory(pid):
    """VmRSS, VmHWM and PSS in kB."""
    fields = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/status").read_text().splitlines())
    rollup = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:])
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0]), int(rollup["Pss"].split()[0])


@dataclass
class Launched:
    program: Program
    process: subprocess.Popen  # what to stop: the program, or the map clock that passes it on
    pid: int  # the program's own, for /proc
    mapped_ms: float = NAN  # from exec to its first window on the screen

    def check_alive(self, when):
        if self.process.poll() is not None or not Path(f"/proc/{self.pid}").exists():
            raise BenchError(f"{self.program.label} ended {when}")


def read_clock(process, program):
    """A map clock's lines by their first word, up to the one that says the window is mapped."""
    said = {}
    # The clock gives up by itself on a program that shows no window in time.
    for line in process.stdout:
        word, *values = line.split() or [""]
        said[word] = values
        if word == "mapped_ns":
            return said
    raise BenchError(f"{program.label} showed no window")


class Bench:
    """Every program measured in one display session, interleaved."""

    def __init__(self, session, settings, work, processes):
        self.session = session
        self.settings = settings
        self.work = work
        self.processes = processes
        self.values = {}  # (measure name, program key) -> numbers recorded
        self.sizes = {}  # program key -> size of the window it mapped
        self.threads = {}  # (program key, thread name) -> idle CPU % recorded
        self.programs = session.programs
        self.failed_starts = {}  # program key -> starts that showed no window (Wine)
        self.windowed = tuple(program for program in self.programs if program.windowed)

    def record(self, measure, program, value):
        self.values.setdefault((measure, program.key), []).append(value)

    def launch(self, program):
        """Starts a program and, if it has a window, waits until the window is mapped."""
        with open(self.work / f"{program.key}.log", "ab") as log:
            if not program.windowed:
                process = self.processes.start([BUILD_DIR / program.binary], stderr=log,
                                               env=self.session.environment)
                return Launched(program, process, process.pid)
            process = self.processes.start(self.session.clock(program), stdout=subprocess.PIPE, text=True,
                                           stderr=log, env=self.session.environment)
        try:
            said = read_clock(process, program)
        except BenchError:
            # Wine now and then ends a program before its first window; that
            # start is not timed, and the program starts once more.
            self.processes.stop(process)
            self.failed_starts[program.key] = self.failed_starts.get(program.key, 0) + 1
            if not self.session.windows or self.failed_starts[program.key] > 10:
                raise
            warn(f"{program.label} ended before its window under Wine: starting it once more")
            return self.launch(program)
        if "pid" not in said:
            raise BenchError(f"{program.label}: no pid from map_clock")
        mapped_ns, _, width, _, height = said["mapped_ns"]
        size = self.sizes[program.key] = f"{width}x{height}"
        if size != EXPECTED_SIZE:
            warn(f"warning: {program.label} mapped a {size} window, not {EXPECTED_SIZE}")
        return Launched(program, process, int(said["pid"][0]), int(mapped_ns) / 1e6)

    def measure_startups(self):
        # One unrecorded round fills the page cache and fontconfig's caches first.
        for round_number in range(self.settings.startup_runs + 1):
            for program in self.windowed:
                launched = self.launch(program)
                self.processes.stop(launched.process)
                if round_number > 0:
                    self.record("startup", program, launched.mapped_ms)

    def measure_idle(self):
        s = self.settings
        for window in range(1, s.idle_windows + 1):
            for program in self.programs:
                launched = self.launch(program)
                time.sleep(s.settle_seconds)
                launched.check_alive("soon after it started")
                rss, hwm, pss = memory(launched.pid)
                self.record("rss_start", program, rss)
                self.record("hwm_start", program, hwm)
                self.record("pss_start", program, pss)
                server = self.session.server_pid
                server_before = thread_times(server) if server else {}
                before, start = thread_times(launched.pid), time.monotonic_ns()
                time.sleep(s.idle_seconds)
                after, end = thread_times(launched.pid), time.monotonic_ns()
                if server:
                    self.record("cpu_server", program,
                                cpu_and_wakeups(server_before, thread_times(server), end - start)[0])
                launched.check_alive("during its idle measurement")
                cpu, wakeups = cpu_and_wakeups(before, after, end - start)
                for name, share in cpu_by_thread(before, after, end - start).items():
                    self.threads.setdefault((program.key, name), []).append(share)
                self.record("cpu", program, cpu)
                self.record("wakeups", program, wakeups)
                # What one wake-up costs: a tick's work plus the machine's own price
                # of sleeping and waking, which (c) shows alone.
                if wakeups >= 1:
                    self.record("wakeup_cost", program, cpu * 1e4 / wakeups)
                self.processes.stop(launched.process)
            warn(f"idle window {window} of {s.idle_windows} done")

    def measure_memory(self):
        # All four tick side by side: memory hardly depends on the neighbours, and
        # one shared wait keeps the run short.
        everyone = [self.launch(program) for program in self.programs]
        time.sleep(self.settings.memory_seconds)
        for launched in everyone:
            launched.check_alive("while ticking")
            rss, hwm, pss = memory(launched.pid)
            self.record("rss_end", launched.program, rss)
            self.record("hwm_end", launched.program, hwm)
            self.record("pss_end", launched.program, pss)
        for launched in everyone:
            self.processes.stop(launched.process)

    def measure(self):
        s = self.settings
        warn(f"start-up, {s.startup_runs} runs of each windowed program")
        self.measure_startups()
        warn(f"idle CPU and wake-ups, {s.idle_windows} × {seconds(s.idle_seconds)} s per program")
        self.measure_idle()
        warn(f"memory after {seconds(s.memory_seconds)} s of ticking")
        self.measure_memory()

    def soak(self):
        """Velkaris ticks for a long time while its VmRSS is sampled; (b) runs beside
        it so that growth any Qt program shows can be told from Velkaris's own."""
        s = self.settings
        pair = [self.launch(BY_KEY[key]) for key in "vb"]
        time.sleep(s.settle_seconds)
        print()
        print(f"soak: Velkaris and (b) ticking for {s.soak_seconds} s, VmRSS every {s.soak_interval} s")
        print(f"  {'elapsed':>8} {'Velkaris kB':>14} {'(b) kB':>14}")
        rss = {"v": [], "b": []}
        start = time.monotonic()
        elapsed = 0
        while True:
            for launched in pair:
                launched.check_alive("during the soak")
                rss[launched.program.key].append(memory(launched.pid)[0])
            if elapsed % 60 < s.soak_interval or elapsed >= s.soak_seconds:
                minutes, rest = divmod(elapsed, 60)
                print(f"  {minutes:5d}:{rest:02d} {rss['v'][-1]:14d} {rss['b'][-1]:14d}", flush=True)
            if elapsed >= s.soak_seconds:
                break
            elapsed += s.soak_interval
            time.sleep(max(0.0, start + elapsed - time.monotonic()))
        growth = {key: samples[-1] - samples[0] for key, samples in rss.items()}
        peak = {key: max(samples) - samples[0] for key, samples in rss.items()}
        print()
        print(f"  {'':<32} {'Velkaris':>8} {'(b)':>8}")
        print(f"  {'VmRSS growth, last − first (kB)':<32} {growth['v']:8d} {growth['b']:8d}")
        print(f"  {'VmRSS peak − first (kB)':<32} {peak['v']:8d} {peak['b']:8d}")
        print(f"  target: growth ≤ 1024 kB: {verdict(growth['v'], 1024)}")
        for launched in pair:
            self.processes.stop(launched.process)


def run_benchmark(name, settings, work, processes, env=None):
    """Runs bench/NAME with the settings' repetitions; gives its CSV."""
    results = work / f"{name}.csv"
    with open(work / f"{name}.log", "ab") as log:
        process = processes.start(
            [BUILD_DIR / "bench" / name, f"--benchmark_repetitions={settings.repetitions}",
             "--benchmark_report_aggregates_only=true", f"--benchmark_out={results}",
             "--benchmark_out_format=csv"],
            env=env, stdout=log, stderr=subprocess.STDOUT)
    process.wait()
    processes.stop(process)
    if process.returncode != 0:
        raise BenchError(f"{name} failed")
    return results.read_text()


def measure_operations(settings, work, processes):
    """The in-process timings in ns: (median, min, max) by operation name."""
    return parse_operations(run_benchmark("bench_operations", settings, work, processes,
                                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen")))


def measure_mask_reading(settings, work, processes):
    """Reading a mask out of long text, in ms: {(benchmark, characters): median}."""
    return parse_sized(run_benchmark("bench_mask_reading", settings, work, processes))


def parse_sized(text):
    """Google Benchmark's CSV of benchmarks with a size argument, such as
    "ReadConfiguration/4194304_median", as {(name, size): median in ms}."""
    lines = text.splitlines()
    header = next((n for n, line in enumerate(lines) if line.startswith("name,")), len(lines))
    medians = {}
    for row in csv.DictReader(lines[header:]):
        found = re.fullmatch(r"(\w+)/(\d+)(_median)?", row["name"])
        if not found or row["error_occurred"] == "true":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[row["time_unit"]]
        medians[(found[1], int(found[2]))] = float(row["real_time"]) * scale
    return medians


def report_mask_reading(medians):
    print()
    print("reading a mask out of a configuration (ms, median); ratio to copying the text and counting its lines")
    for size in sorted({size for _, size in medians}):
        base = medians.get(("ScanBaseline", size), NAN)
        for name, label in (("ReadConfiguration", "ban list"), ("ReadOneLine", "one line of ;")):
            value = medians.get((name, size), NAN)
            print(ROW.format(f"{size // 1024} KiB, {label}", f"{value:.2f}", "", f"{ratio(value, base):.2f}"))


def parse_operations(text):
    """Google Benchmark's CSV as (median, min, max) in ns by operation name."""
    # The table's header comes after a few lines about the machine. Rows are
    # named like "TickUnchanged/min_time:0.200_median"; a single repetition has
    # no aggregates, only the plain row.
    lines = text.splitlines()
    header = next((n for n, line in enumerate(lines) if line.startswith("name,")), len(lines))
    found = {}  # operation -> statistic -> ns
    for row in csv.DictReader(lines[header:]):
        operation, slash, run_name = row["name"].partition("/")
        if not slash:
            continue
        if row["error_occurred"] == "true":
            warn(f"{operation}: {row['error_message']}")
            continue
        aggregate = re.search(r"_(mean|median|stddev|cv|min|max)$", run_name)
        found.setdefault(operation, {})[aggregate[1] if aggregate else "single"] = float(row["real_time"])
    timings = {}
    for operation, statistic in found.items():
        if "median" in statistic:
            timings[operation] = (statistic["median"], statistic.get("min", NAN), statistic.get("max", NAN))
        elif "single" in statistic:
            timings[operation] = (statistic["single"],) * 3
    return timings


ROW = "  {:<26} {:>10}   {:<21} {:>6}"


def stats(values):
    """Median, min and max; NaN for each when nothing was recorded."""
    if not values:
        return NAN, NAN, NAN
    return statistics.median(values), min(values), max(values)


def ratio(x, y):
    return x / y if y > 0 else NAN


def shown(value, measure):
    """A recorded value in the measure's unit, rounded as its section shows it."""
    return f"{value / measure.scale:.{measure.decimals}f}"


def verdict(value, limit):
    return "met" if math.isfinite(value) and value <= limit else "not met"


def command_output(command, fallback):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip() or fallback
    except (OSError, subprocess.CalledProcessError):
        return fallback


def machine():
    cpu_model = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu_model = line.partition(": ")[2]
            break
    qt = command_output(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"], "unknown")
    cores = len(os.sched_getaffinity(0))
    return f"{cpu_model}, {cores} cores, kernel {os.uname().release}, Qt {qt}, Release build"


def medians(bench):
    return {key: stats(values)[0] for key, values in bench.values.items()}


def targets(bench, timings, x11_bench):
    """What the run is judged by: on X11 against its own baselines; on Wayland
    CPU and start-up against (b) on Wayland, memory against (b) on X11."""
    s = bench.settings
    median = medians(bench)

    def velkaris_to(measure, baseline, baseline_median=median):
        return ratio(median.get((measure, "v"), NAN), baseline_median.get((measure, baseline), NAN))

    memory_after = f"VmRSS after {seconds(s.memory_seconds)} s"
    if bench.session.windows:
        return (
            Target("start-up, Velkaris ÷ (a)", velkaris_to("startup", "a"), 1.20, 2),
            Target("idle CPU, Velkaris ÷ (b)", velkaris_to("cpu", "b"), 1.05, 2),
        )
    if not getattr(bench.session, "wayland", False):
        return (
            Target("idle CPU, Velkaris ÷ (b)", velkaris_to("cpu", "b"), 1.05, 2),
            Target("start-up, Velkaris ÷ (a)", velkaris_to("startup", "a"), 1.40, 2),
            Target("VmRSS after start-up, Velk. ÷ (b)", velkaris_to("rss_start", "b"), 1.15, 2),
            Target(f"{memory_after}, Velkaris ÷ (b)", velkaris_to("rss_end", "b"), 1.15, 2),
            Target("one tick, median ns", timings.get("TickUnchanged", (NAN,))[0], 1000, 0),
        )
    on_x11 = medians(x11_bench) if x11_bench else {}
    return (
        Target("idle CPU, Velkaris ÷ (b)", velkaris_to("cpu", "b"), 1.05, 2),
        Target("start-up, Velkaris ÷ (b)", velkaris_to("startup", "b"), 1.20, 2),
        Target("VmRSS after start-up ÷ (b) on X11", velkaris_to("rss_start", "b", on_x11), 1.15, 2),
        Target(f"{memory_after} ÷ (b) on X11", velkaris_to("rss_end", "b", on_x11), 1.15, 2),
    )


def report(bench, timings, x11_bench=None):
    s = bench.settings
    median = medians(bench)
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    commit = command_output(["git", "-C", PROJECT_ROOT, "describe", "--always", "--dirty"], "unknown")
    print()
    print(f"Velkaris benchmark, {now}, commit {commit}")
    print(f"{machine()}, {bench.session.description}")
    print("windows mapped: " + "  ".join(f"{p.tag} {bench.sizes.get(p.key, '?')}" for p in bench.windowed))
    if bench.failed_starts:
        print("starts that ended before a window, not timed: "
              + "  ".join(f"{BY_KEY[key].tag} {count}" for key, count in sorted(bench.failed_starts.items())))
    print()
    print(ROW.format("", "median", "min - max", "ratio"))

    for measure in measures(s, bench.session.windows):
        print()
        print(f"{measure.heading}; ratio to {BY_KEY[measure.baseline].tag}")
        base = median.get((measure.name, measure.baseline), NAN)
        for key in measure.programs:
            m, low, high = (shown(x, measure) for x in stats(bench.values.get((measure.name, key), [])))
            to_base = f"{ratio(median.get((measure.name, key), NAN), base):.2f}" if base > 0 else "-"
            print(ROW.format(BY_KEY[key].label, m, f"{low} - {high}", to_base))

    print()
    print("idle CPU by thread (% of one core), same windows")
    for (key, name), shares in sorted(bench.threads.items()):
        m, low, high = (f"{x:.2f}" for x in stats(shares))
        print(ROW.format(f"{BY_KEY[key].tag} {name}", m, f"{low} - {high}", ""))

    if not bench.session.windows:
        print()
        print(f"in-process on a shown Form1, offscreen (ns), median of {s.repetitions} repetitions")
        for operation in OPERATIONS:
            m, low, high = timings.get(operation.name, (NAN, NAN, NAN))
            print(f"  {operation.label:<26} {m:10.0f}   {f'{low:.0f} - {high:.0f}':<21}")

    print()
    print("targets")
    # Judged on unrounded values; shown rounded.
    for target in targets(bench, timings, x11_bench):
        value = f"{target.value:.{target.decimals}f}" if math.isfinite(target.value) else "-"
        limit = f"≤ {target.limit:.{target.decimals}f}"
        print(f"  {target.label:<34} {value:>10}  {limit:<10} {verdict(target.value, target.limit)}")


OWN_CODE = ("CMakeFiles/velkaris.dir/", "libmain_window.a", "libpower_mask.a")


def exe_breakdown(map_text):
    """Bytes the linker placed in the .exe's loaded sections (code, data, unwind
    tables; no debug information), by the library or object they came from,
    read from GNU ld's map. Velkaris's own code counts as one."""
    sizes = {}
    section = pending = None
    placed = re.compile(r"\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
    text = map_text.partition("Linker script and memory map")[2]
    for line in text.splitlines():
        if line.startswith("."):
            section = line.split()[0]
            continue
        if not section or section.startswith((".debug", ".zdebug", ".stab")):
            continue
        if pending is not None:
            found, pending = placed.match(line), None
        elif line.startswith(" ."):
            name, _, rest = line[1:].partition(" ")
            found = placed.match(" " + rest) if rest.strip() else None
            if not rest.strip():
                pending = name
                continue
        else:
            continue
        if not found:
            continue
        where = library_of(found[2].strip())
        sizes[where] = sizes.get(where, 0) + int(found[1], 16)
    return sizes


def wasm_breakdown(map_text):
    """Bytes wasm-ld placed in the .wasm's code and data, by the library they
    came from, read from its map; resources, fonts mostly, by their resource
    file. Before emscripten's optimiser shrinks the code: shares, not final sizes."""
    sizes = {}
    section = None
    for line in map_text.splitlines()[1:]:
        address, size, text = line[:8].strip(), line[18:26], line[27:]
        if not text.startswith(" "):
            if address == "-":  # an output section; a data segment has an address
                section = text.strip()
        elif section in ("CODE", "DATA") and text.startswith(" " * 8) and not text.startswith(" " * 9):
            source = text.strip()
            resource = re.search(r"qrc_(\w+)\.cpp\.o", source)
            where = f"resources: {resource[1]}" if resource else library_of(source.partition(":(")[0])
            sizes[where] = sizes.get(where, 0) + int(size, 16)
    return sizes


def library_of(source):
    """The library a linker's map names as where input came from: an archive
    member counts as its archive, Velkaris's own code as one."""
    if any(part in source for part in OWN_CODE):
        return "Velkaris's own code"
    if "(" in source:
        return Path(source.partition("(")[0]).name
    return Path(source).parent.parent.name if "/.rcc/" in source else Path(source).name


def print_breakdown(heading, sizes, shown=12):
    """Sizes by library, largest first, in MB and as shares."""
    ranked = sorted(sizes.items(), key=lambda item: -item[1])
    total = sum(bytes_ for _, bytes_ in ranked)
    print()
    print(heading)
    for where, bytes_ in ranked[:shown]:
        print(f"  {where:<40} {bytes_ / 1e6:6.2f}  {bytes_ / total:5.1%}")
    rest = sum(bytes_ for _, bytes_ in ranked[shown:])
    print(f"  {f'{len(ranked) - shown} others':<40} {rest / 1e6:6.2f}  {rest / total:5.1%}")


def report_exe(exe, map_file):
    stripped = exe.with_suffix(".stripped.exe")
    if subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, exe]).returncode != 0:
        warn(f"could not strip {exe.name}")
        return
    size = stripped.stat().st_size
    stripped.unlink()
    print_breakdown(f"{exe.name}: {size / 1e6:.1f} MB stripped; what the linker put in, by library (MB, share)",
                    exe_breakdown(map_file.read_text()))


def warn(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)


def show_logs(work):
    for log in sorted(work.glob("*.log")):
        lines = log.read_text(errors="replace").splitlines()
        if lines:
            print(f"--- last lines of {log.name}", file=sys.stderr)
            print("\n".join(lines[-5:]), file=sys.stderr)


def bench_all(soak, settings, work, processes, sessions=SESSIONS):
    benches = []
    for session_type in sessions:
        with session_type(work, processes) as session:
            bench = Bench(session, settings, work, processes)
            if soak:
                bench.soak()
            else:
                bench.measure()
                benches.append(bench)
    if not benches:
        return
    if sessions == (WineSession,):
        for bench in benches:
            report(bench, {})
        report_exe(WINDOWS_BUILD_DIR / "velkaris.exe", WINDOWS_BUILD_DIR / "velkaris.map")
        return
    warn("in-process timings")
    timings = measure_operations(settings, work, processes)
    x11_bench = next((bench for bench in benches if not bench.session.wayland), None)
    for bench in benches:
        report(bench, timings, x11_bench)
    report_mask_reading(measure_mask_reading(settings, work, processes))


def main(arguments):
    if arguments in (["-h"], ["--help"]):
        print(__doc__, end="")
        return 0
    if arguments not in ([], ["--soak"], ["--windows"]):
        print(__doc__, end="", file=sys.stderr)
        return 2

    work = Path(tempfile.mkdtemp(prefix="bench."))
    # One locale for every program measured.
    os.environ["LC_ALL"] = "C.UTF-8"
    # Keeps Qt from complaining about a missing runtime directory on every start.
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = str(runtime)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    processes = Processes()
    status = 0
    try:
        sessions = (WineSession,) if arguments == ["--windows"] else SESSIONS
        bench_all(arguments == ["--soak"], Settings.from_environment(), work, processes, sessions)
    except BenchError as error:
        warn(str(error))
        status = 1
    except KeyboardInterrupt:
        status = 130
    except SystemExit as request:
        status = request.code
    except Exception:
        status = 1
        raise
    finally:
        processes.stop_all()
        if status != 0:
            show_logs(work)
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
