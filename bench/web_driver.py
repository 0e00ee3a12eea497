#!/usr/bin/python3
"""scripts/bench --web: Velkaris's page beside the pages of the baselines
  (a) a bare 470x216 Qt window,
  (b) the same with one line edit rewritten by a 1 ms precise timer,
built the same way by scripts/web --bench (build-web/bench-pages/), served
from one local static server and loaded in Debian's headless Chromium, a
fresh browser for every load, the programs interleaved:
  first frame   ms from navigation to the first drawing on the window's canvas
  idle CPU      the tab's renderer processes, % of one core, after the window
                settles; the browser's own and GPU processes beside it
  timer calls   setTimeout calls per second meanwhile: how often the browser
                lets Qt's timers run
  memory        the renderers' PSS after the idle measurement
Measures only: it never fails because a number is high. Settings as for
scripts/bench: BENCH_STARTUP_RUNS, BENCH_IDLE_WINDOWS, BENCH_IDLE_SECONDS,
BENCH_SETTLE_SECONDS."""

import datetime
import functools
import gzip
import http.server
import math
import os
import re
import sys
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

from driver import (BenchError, Settings, command_output, machine, print_breakdown, ratio, seconds, stats, verdict,
                    wasm_breakdown)

PROJECT_ROOT = Path(__file__).resolve().parent.parent
WEB_DIR = PROJECT_ROOT / "build-web"
PAGES = (  # key, label, page under build-web/, program
    ("a", "(a) bare window", "bench-pages/bench_bare_window/", "bench_bare_window"),
    ("b", "(b) field + 1 ms timer", "bench-pages/bench_ticking_field/", "bench_ticking_field"),
    ("v", "Velkaris", "page/", "velkaris"),
)
LABEL = {key: label for key, label, _, _ in PAGES}

# Before the page runs: the time of the first drawing on a canvas of Qt's
# window, and a count of setTimeout calls, which is how Qt's event dispatcher
# asks the browser for its timers.
WATCH = """
window.benchWatch = {firstFrame: null, timeouts: 0};
for (const method of ["putImageData", "drawImage"]) {
    const original = CanvasRenderingContext2D.prototype[method];
    CanvasRenderingContext2D.prototype[method] = function (...args) {
        if (benchWatch.firstFrame === null && this.canvas.classList.contains("qt-window-content"))
            benchWatch.firstFrame = performance.now();
        return original.apply(this, args);
    };
}
const originalSetTimeout = window.setTimeout;
window.setTimeout = function (...args) { benchWatch.timeouts++; return originalSetTimeout.apply(this, args); };
"""

ROW = "  {:<26} {:>10}   {:<21} {:>6}"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *_):
        pass


def processes_of(root_pid):
    """Every process under root_pid, with its command line."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent = int(Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()[1])
                command = Path(f"/proc/{entry}/cmdline").read_bytes().replace(b"\0", b" ").decode()
            except (FileNotFoundError, ProcessLookupError, IndexError):
                continue
            children.setdefault(parent, []).append((int(entry), command))
    found, todo = [], [root_pid]
    while todo:
        for pid, command in children.get(todo.pop(), []):
            found.append((pid, command))
            todo.append(pid)
    return found


def cpu_ticks(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return 0
    return int(fields[11]) + int(fields[12])  # utime + stime


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


class Load:
    """One fresh headless Chromium on one page, its window drawn."""

    def __init__(self, url):
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=800,500"):
            options.add_argument(argument)
        self.service = Service("/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=self.service, options=options)
        try:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
            self.driver.get(url)
            self.first_frame_ms = WebDriverWait(self.driver, 60, poll_frequency=0.05).until(
                lambda d: d.execute_script("return benchWatch.firstFrame"))
        except Exception:
            self.close()
            raise

    def split_processes(self):
        """The tab's renderer processes, and the browser's others."""
        tab, others = [], []
        for pid, command in processes_of(self.service.process.pid):
            if "chromedriver" in command:
                continue
            # The browser's own pages (--top-chrome-webui) render apart from the tab.
            in_tab = "--type=renderer" in command and "--top-chrome-webui" not in command
            (tab if in_tab else others).append(pid)
        return tab, others

    def idle(self, idle_seconds):
        """CPU of the tab and of the rest of the browser in % of one core, and
        setTimeout calls per second, over idle_seconds."""
        tab, others = self.split_processes()
        hz = os.sysconf("SC_CLK_TCK")
        before = ([cpu_ticks(p) for p in tab], [cpu_ticks(p) for p in others],
                  self.driver.execute_script("return benchWatch.timeouts"), time.monotonic())
        time.sleep(idle_seconds)
        after = ([cpu_ticks(p) for p in tab], [cpu_ticks(p) for p in others],
                 self.driver.execute_script("return benchWatch.timeouts"), time.monotonic())
        wall = after[3] - before[3]
        share = [(sum(after[i]) - sum(before[i])) / hz / wall * 100 for i in (0, 1)]
        return share[0], share[1], (after[2] - before[2]) / wall

    def memory_kb(self):
        return sum(pss_kb(pid) for pid in self.split_processes()[0])

    def close(self):
        self.driver.quit()


class WebBench:
    def __init__(self, settings, origin):
        self.settings = settings
        self.origin = origin
        self.values = {}  # (measure, key) -> list

    def record(self, measure, key, value):
        self.values.setdefault((measure, key), []).append(value)

    def url(self, page):
        return f"{self.origin}/{page}"

    def measure(self):
        s = self.settings
        order = list(PAGES)
        for run in range(s.startup_runs):
            print(f"bench: web first frames, round {run + 1} of {s.startup_runs}", file=sys.stderr, flush=True)
            for key, _, page, _ in order:
                load = Load(self.url(page))
                self.record("first_frame", key, load.first_frame_ms)
                load.close()
            order = order[1:] + order[:1]  # no program always first
        for run in range(s.idle_windows):
            print(f"bench: web idle, round {run + 1} of {s.idle_windows}", file=sys.stderr, flush=True)
            for key, _, page, _ in order:
                load = Load(self.url(page))
                time.sleep(s.settle_seconds)
                tab, others, timeouts = load.idle(s.idle_seconds)
                self.record("cpu", key, tab)
                self.record("cpu_others", key, others)
                self.record("timeouts", key, timeouts)
                self.record("pss", key, load.memory_kb() / 1024)
                load.close()
            order = order[1:] + order[:1]


def transfer_sizes():
    """Bytes of each program's .wasm and .js, as stored and gzip-compressed."""
    sizes = {}
    for key, _, page, program in PAGES:
        files = [WEB_DIR / page / f"{program}{suffix}" for suffix in (".wasm", ".js")]
        raw = sum(f.stat().st_size for f in files)
        packed = sum(len(gzip.compress(f.read_bytes(), 9)) for f in files)
        sizes[key] = (raw, packed)
    return sizes


def report_wasm(map_file):
    if map_file.exists():
        print_breakdown(f"velkaris.wasm: what wasm-ld put in its code and data, by library "
                        f"(MB before emscripten's optimiser, share)", wasm_breakdown(map_file.read_text()))


def qt_for_the_web():
    """The Qt the pages were built with, as scripts/web-qt's cache folder names it."""
    cache = WEB_DIR / "CMakeCache.txt"
    found = re.search(r"^Qt6_DIR:PATH=.*/qt-([^/]+)-wasm-", cache.read_text(), re.M) if cache.exists() else None
    return f"Qt {found.group(1)} for WebAssembly" if found else "Qt for WebAssembly"


def report(bench):
    s = bench.settings
    median = {k: stats(v)[0] for k, v in bench.values.items()}
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    commit = command_output(["git", "-C", PROJECT_ROOT, "describe", "--always", "--dirty"], "unknown")
    chromium = command_output(["/usr/bin/chromium", "--version"], "Chromium, version unknown")
    print()
    print(f"Velkaris web benchmark, {now}, commit {commit}")
    print(f"{machine().split(', Qt ')[0]}, {qt_for_the_web()}, {chromium}, headless, one fresh browser per load")
    print("transfer (.wasm + .js): " + "  ".join(
        f"{LABEL[k].split()[0]} {raw / 1e6:.2f} MB, gzip {packed / 1e6:.2f} MB"
        for k, (raw, packed) in transfer_sizes().items()))
    print()
    print(ROW.format("", "median", "min - max", "ratio"))
    sections = (
        ("first_frame", f"first frame after navigation (ms), {s.startup_runs} loads each", "a", 0),
        ("cpu", f"idle CPU of the tab's renderers (% of one core), {s.idle_windows} x "
                f"{seconds(s.idle_seconds)} s", "b", 2),
        ("cpu_others", "the browser's other processes meanwhile (% of one core)", "b", 2),
        ("timeouts", "setTimeout calls per second meanwhile", "b", 0),
        ("pss", "renderers' PSS after the idle time (MiB)", "b", 1),
    )
    for name, heading, baseline, decimals in sections:
        print()
        print(f"{heading}; ratio to {LABEL[baseline].split()[0]}")
        base = median.get((name, baseline), math.nan)
        for key, label, _, _ in PAGES:
            m, low, high = (f"{x:.{decimals}f}" for x in stats(bench.values.get((name, key), [])))
            to_base = f"{ratio(median.get((name, key), math.nan), base):.2f}" if base > 0 else "-"
            print(ROW.format(label, m, f"{low} - {high}", to_base))
    print()
    print("targets")
    for label, value, limit in (
            ("first frame, Velkaris ÷ (a)",
             ratio(median.get(("first_frame", "v"), math.nan), median.get(("first_frame", "a"), math.nan)), 1.10),
            ("idle CPU, Velkaris ÷ (b)",
             ratio(median.get(("cpu", "v"), math.nan), median.get(("cpu", "b"), math.nan)), 1.05)):
        shown = f"{value:.2f}" if math.isfinite(value) else "-"
        print(f"  {label:<34} {shown:>10}  {f'≤ {limit:.2f}':<10} {verdict(value, limit)}")


def main(arguments):
    if arguments:
        print(__doc__, end="", file=sys.stdout if arguments in (["-h"], ["--help"]) else sys.stderr)
        return 0 if arguments in (["-h"], ["--help"]) else 2
    for _, _, page, program in PAGES:
        if not (WEB_DIR / page / f"{program}.wasm").exists():
            print(f"bench: {WEB_DIR / page} is missing: scripts/web --bench builds it", file=sys.stderr)
            return 1
    handler = functools.partial(QuietHandler, directory=WEB_DIR)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        bench = WebBench(Settings.from_environment(), f"http://127.0.0.1:{server.server_address[1]}")
        bench.measure()
        report(bench)
        report_wasm(WEB_DIR / "velkaris.map")
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        return 1
    finally:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
