"""The report: its sections and targets, and the table of medians and ratios."""

import dataclasses
import datetime
import math
import os
import statistics
from dataclasses import dataclass
from pathlib import Path

from measuring.programs import BY_KEY, NAN, PROJECT_ROOT, command_output, seconds


@dataclass(frozen=True)
class Measure:
    name: str
    heading: str
    baseline: str  # key of the program every ratio is taken to
    programs: str  # keys of the programs it has rows for
    decimals: int
    scale: float = 1  # divides what was recorded: kB into MiB


def sections(settings, wine=False, drawing=False):
    """The report's sections, in order. The first drawing has one where the
    session's clock times it. Under Wine there is no (c), and wineserver's own
    CPU is shown beside each program's."""
    if wine:
        return tuple(dataclasses.replace(m, baseline="b" if m.baseline == "c" else m.baseline,
                                         programs=m.programs.replace("c", ""))
                     for m in native_sections(settings, drawing)
                     if m.name != "wakeup_cost") + (
            Measure("cpu_server", "wineserver's CPU (% of one core) in the same windows", "b", "abv", 2),)
    return native_sections(settings, drawing)


def native_sections(settings, drawing=False):
    s = settings
    idle = f"{s.idle_windows} × {seconds(s.idle_seconds)} s"
    ticking = f"after {seconds(s.memory_seconds)} s of ticking"
    startup = Measure("startup", f"start-up, exec to window mapped (ms), {s.startup_runs} runs each", "a", "abv", 1)
    drawn = Measure("drawn", "first drawing, exec to the window's first damage (ms), same runs", "a", "abv", 1)
    return (startup,) + ((drawn,) if drawing else ()) + (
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


def report_mask_reading(medians):
    print()
    print("reading a mask out of a configuration (ms, median); ratio to copying the text and counting its lines")
    for size in sorted({size for _, size in medians}):
        base = medians.get(("ScanBaseline", size), NAN)
        for name, label in (("ReadConfiguration", "ban list"), ("ReadOneLine", "one line of ;")):
            value = medians.get((name, size), NAN)
            print(ROW.format(f"{size // 1024} KiB, {label}", f"{value:.2f}", "", f"{ratio(value, base):.2f}"))


ROW = "  {:<26} {:>10}   {:<21} {:>6}"

# The most a shell's answer may take beside what it is measured against.
SHELL_LIMIT = 1.1
SHELL_READ_SIZE = 4096 * 1024


def shell_rows(times, reading):
    """(label, median, min, max, baseline, ratio) for each of the shell's answers: each against
    --version, the program's own start with no window; the 4 MiB configuration against that start
    plus the reader's own time for as much text (bench_mask_reading's ReadConfiguration)."""
    start = stats(times.get("--version", []))[0]
    reader = reading.get(("ReadConfiguration", SHELL_READ_SIZE), NAN)
    rows = []
    for label, values in times.items():
        median, low, high = stats(values)
        baseline = start + reader if label.endswith("MiB") else start
        rows.append((label, median, low, high, baseline, ratio(median, baseline)))
    return rows


def report_shell(times, reading):
    runs = max((len(values) for values in times.values()), default=0)
    print()
    print(f"the shell's answers with no display, start to end (ms, {runs} runs each, in turn)")
    print(f"  {'':<18} {'median':>8}   {'range':<13} {'against':>8} {'ratio':>6}")
    for label, median, low, high, baseline, share in shell_rows(times, reading):
        against = "" if label == "--version" else f"{baseline:8.1f}"
        shown_ratio = "" if label == "--version" else f"{share:6.2f}"
        print(f"  {label:<18} {median:8.1f}   {f'{low:.1f}–{high:.1f}':<13} {against:>8} {shown_ratio:>6}")
    reader = reading.get(("ReadConfiguration", SHELL_READ_SIZE), NAN)
    answers = [row for row in shell_rows(times, reading) if row[0] != "--version"]
    print(f"  against: --version's median; for 4 MiB, it plus the reader's {reader:.1f} ms for as much text")
    print(f"  target: each ≤ {SHELL_LIMIT} × what it is against: "
          f"{verdict(max((row[5] for row in answers), default=NAN), SHELL_LIMIT)}")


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


def machine():
    cpu_model = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu_model = line.partition(": ")[2]
            break
    qt = command_output(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"], "unknown")
    cores = ",".join(str(core) for core in sorted(os.sched_getaffinity(0)))
    return f"{cpu_model}, {os.cpu_count()} cores, run on {cores}, kernel {os.uname().release}, Qt {qt}, Release build"


def stamp():
    """When and from which commit a report comes."""
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    commit = command_output(["git", "-C", PROJECT_ROOT, "describe", "--always", "--dirty"], "unknown")
    return f"{now}, commit {commit}"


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
            Target("start-up, Velkaris ÷ (b)", velkaris_to("startup", "b"), 1.05, 2),
            Target("first drawing, Velkaris ÷ (b)", velkaris_to("drawn", "b"), 1.05, 2),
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
    print()
    print(f"Velkaris benchmark, {stamp()}")
    print(f"{machine()}, {bench.session.description}")
    print("windows mapped: " + "  ".join(f"{p.tag} {bench.sizes.get(p.key, '?')}" for p in bench.windowed))
    if bench.failed_starts:
        print("starts that ended before a window, not timed: "
              + "  ".join(f"{BY_KEY[key].tag} {count}" for key, count in sorted(bench.failed_starts.items())))
    print()
    print(ROW.format("", "median", "min - max", "ratio"))

    for measure in sections(s, bench.session.windows, bench.session.drawing):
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
