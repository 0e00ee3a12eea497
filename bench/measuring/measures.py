"""The measures: start-up to the first window, idle CPU and wake-ups, memory,
the in-process timings of Google Benchmark programs, and the shell's answers."""

import csv
import os
import re
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from measuring.programs import BUILD_DIR, BY_KEY, EXPECTED_SIZE, NAN, BenchError, Program, seconds, warn
from measuring.report import verdict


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
    drawn_ms: float = NAN  # from exec to the first drawing in that window

    def check_alive(self, when):
        if self.process.poll() is not None or not Path(f"/proc/{self.pid}").exists():
            raise BenchError(f"{self.program.label} ended {when}")


def read_clock(process, program, last_word):
    """A map clock's lines by their first word, up to `last_word`'s: "mapped_ns"
    for the window mapped, "drawn_ns" for its first drawing."""
    said = {}
    # The clock gives up by itself on a program that shows no window in time.
    for line in process.stdout:
        word, *values = line.split() or [""]
        said[word] = values
        if word == last_word:
            return said
    raise BenchError(f"{program.label} showed no window" if "mapped_ns" not in said
                     else f"{program.label} drew nothing in its window")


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
            said = read_clock(process, program, "drawn_ns" if self.session.drawing else "mapped_ns")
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
        drawn_ms = int(said["drawn_ns"][0]) / 1e6 if "drawn_ns" in said else NAN
        return Launched(program, process, int(said["pid"][0]), int(mapped_ns) / 1e6, drawn_ms)

    def measure_startups(self):
        # One unrecorded round fills the page cache and fontconfig's caches first.
        for round_number in range(self.settings.startup_runs + 1):
            for program in self.windowed:
                launched = self.launch(program)
                self.processes.stop(launched.process)
                if round_number > 0:
                    self.record("startup", program, launched.mapped_ms)
                    if self.session.drawing:
                        self.record("drawn", program, launched.drawn_ms)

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


# The shell's answers, each timed as a start of the program to its end.
SHELL_RUNS = (
    ("--version", ["--version"]),
    ("--powers", ["--powers", "server.cfg"]),
    ("--command", ["--command", "heal", "grip"]),
    ("--mask", ["--mask", "all"]),
    ("--powers, 4 MiB", ["--powers", "ban-list.cfg"]),
)


def configuration(size):
    """About `size` bytes of configuration as bench/mask_reading builds it: one ban a line, then the setting."""
    lines = ["// Duel server\nseta sv_hostname \"Velkaris duel\"\n"]
    length = len(lines[0])
    ban = 0
    while length < size - 64:
        line = f"addip {ban >> 24 & 255}.{ban >> 16 & 255}.{ban >> 8 & 255}.{ban & 255} // banned for spamming\n"
        lines.append(line)
        length += len(line)
        ban += 1
    lines.append("seta g_forcePowerDisable \"8256\"\n")
    return "".join(lines)


def measure_shell(settings, work, processes):
    """Wall time in ms of each of SHELL_RUNS, started settings.startup_runs times
    in turn, as over SSH: no display, no platform. {label: [ms, ...]} in SHELL_RUNS' order."""
    folder = work / "shell"
    folder.mkdir(exist_ok=True)
    (folder / "server.cfg").write_text(configuration(2048))
    (folder / "ban-list.cfg").write_text(configuration(4096 * 1024))
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    times = {label: [] for label, _ in SHELL_RUNS}
    for run in range(settings.startup_runs):
        # Each round starts with the next one, so that none always follows the long read.
        turn = run % len(SHELL_RUNS)
        for label, arguments in SHELL_RUNS[turn:] + SHELL_RUNS[:turn]:
            start = time.perf_counter_ns()
            process = processes.start([BUILD_DIR / "velkaris", *arguments], cwd=folder, env=environment,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            output = process.stdout.read()
            process.wait()
            times[label].append((time.perf_counter_ns() - start) / 1e6)
            processes.stop(process)
            if process.returncode != 0 or not output:
                raise BenchError(f"velkaris {' '.join(arguments)} failed with status {process.returncode}")
    return times
