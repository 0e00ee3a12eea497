#!/usr/bin/python3
"""scripts/bench --web: Velkaris's page (build-web/page/, scripts/web) beside
two pages made from it for each run, never a second copy of its design:
  (a) the floor: the built index.html with its scripts taken out, the same
      elements and style sheet, shown and never run;
  (b) the idle floor: (a) with bench/ticking_field.js, a 1 ms timer that
      rewrites one field, compared first, as Velkaris's command field is;
served gzip-compressed from one local server, as a web server sends them,
and loaded in Debian's headless Chromium, a fresh browser for every load,
the pages interleaved:
  first frame   ms from navigation to the first contentful paint
  running       ms to the first run of the page's 1 ms timer ((b), Velkaris)
  idle CPU      the tab's renderer processes, % of one core, after the page
                settles (their threads' run time from /proc/PID/task/*/schedstat);
                the browser's other processes beside it
  timer runs    runs of the page's setInterval callback per second meanwhile
  memory        the renderers' PSS after the idle measurement
  transfer      each request of a first visit in a fresh browser, and its
                bytes as the server sent them: the page's own, and what its
                service worker fetches to keep
Measures only: it never fails because a number is high. Settings as for
scripts/bench: BENCH_STARTUP_RUNS, BENCH_IDLE_WINDOWS, BENCH_IDLE_SECONDS,
BENCH_SETTLE_SECONDS.
  bench/web_driver.py --serve [PORT]   serves the page alone, compressed the
                                       same way, until interrupted (for
                                       Lighthouse, docs/performance.md)"""

import functools
import gzip
import http.server
import io
import math
import os
import re
import shutil
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

from measuring.programs import PROJECT_ROOT, BenchError, Settings, command_output
from measuring.report import ROW, machine, ratio, stamp, stats, verdict

PAGE_DIR = PROJECT_ROOT / "build-web" / "page"
PAGES = (  # key, label, folder under the server's root
    ("a", "(a) static elements", "a/"),
    ("b", "(b) + 1 ms field timer", "b/"),
    ("v", "Velkaris", "v/"),
)
LABEL = {key: label for key, label, _ in PAGES}
FIRST_VISIT_LIMIT = 50_000  # bytes, gzip: what the first visit may transfer for the page to show

# Before the page runs: its first contentful paint, and each run of a
# setInterval callback, the first once the command field holds text.
WATCH = """
window.benchWatch = {runs: 0, running: null};
const originalSetInterval = window.setInterval;
window.setInterval = function (callback, ...rest) {
    return originalSetInterval.call(this, function (...args) {
        benchWatch.runs++;
        const result = callback.apply(this, args);
        if (benchWatch.running === null && document.getElementById("Text1")?.value)
            benchWatch.running = performance.now();
        return result;
    }, ...rest);
};
"""
FIRST_PAINT = ("const paint = performance.getEntriesByName('first-contentful-paint')[0];"
               "return paint ? paint.startTime : null")

COMPRESSED = {".html", ".css", ".js", ".wasm", ".webmanifest", ".json", ".txt", ".svg"}


def without_scripts(html):
    """The page's HTML with every script element taken out."""
    stripped, count = re.subn(r"<script\b[^>]*>.*?</script>\s*", "", html, flags=re.S | re.I)
    if not count:
        raise BenchError("build-web/page/index.html has no script element to take out")
    return stripped


def make_pages(root):
    """Velkaris's page and the two floors made from it, under `root`."""
    shutil.copytree(PAGE_DIR, root / "v")
    html = without_scripts((PAGE_DIR / "index.html").read_text(encoding="utf-8"))
    for key, script in (("a", None), ("b", "ticking_field.js")):
        folder = root / key
        folder.mkdir()
        for name in os.listdir(PAGE_DIR):
            if name.endswith((".css", ".png", ".webmanifest")):
                shutil.copy(PAGE_DIR / name, folder / name)
        page = html
        if script:
            shutil.copy(PROJECT_ROOT / "bench" / script, folder / script)
            page = html.replace("</body>", f'<script src="{script}"></script>\n</body>', 1)
        (folder / "index.html").write_text(page, encoding="utf-8")


class GzipHandler(http.server.SimpleHTTPRequestHandler):
    """As a web server sends a static site: text and .wasm gzip-compressed
    for a browser that takes it. Each request's path and the bytes of its
    body go into `log`, with whether a service worker's reload asked for it."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def __init__(self, *arguments, log=None, **named):
        self.log = log if log is not None else []
        super().__init__(*arguments, **named)

    def log_message(self, *_):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or "gzip" not in self.headers.get("Accept-Encoding", "") \
                or os.path.splitext(path)[1] not in COMPRESSED:
            if os.path.isfile(path):
                self.log.append((self.path, os.path.getsize(path), self.worker_asked()))
            return super().send_head()
        with open(path, "rb") as file:
            body = gzip.compress(file.read(), 9, mtime=0)
        self.log.append((self.path, len(body), self.worker_asked()))
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return io.BytesIO(body)

    def worker_asked(self):
        return self.headers.get("Service-Worker") == "script" or "no-cache" in self.headers.get("Cache-Control", "")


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


def cpu_ns(pid):
    """Run time of all of a process's threads in ns (schedstat: no 10 ms clock ticks)."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except (FileNotFoundError, ProcessLookupError):
        return 0
    for task in tasks:
        try:
            total += int(Path(f"/proc/{pid}/task/{task}/schedstat").read_text().split()[0])
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            pass
    return total


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


class Load:
    """One fresh headless Chromium on one page, painted."""

    def __init__(self, url):
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=800,500",
                         "--no-first-run", "--disable-background-networking", "--disable-component-update"):
            options.add_argument(argument)
        self.service = Service("/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=self.service, options=options)
        try:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
            self.driver.get(url)
            wait = WebDriverWait(self.driver, 60, poll_frequency=0.05)
            self.first_frame_ms = wait.until(lambda d: d.execute_script(FIRST_PAINT))
        except Exception:
            self.close()
            raise

    def running_ms(self):
        """When the page's timer first ran, or None for a page without one."""
        time.sleep(0.5)
        return self.driver.execute_script("return benchWatch.running")

    def split_processes(self):
        """The tab's renderer processes, and the browser's others."""
        tab, others = [], []
        for pid, command in processes_of(self.service.process.pid):
            if "chromedriver" in command:
                continue
            in_tab = "--type=renderer" in command and "--top-chrome-webui" not in command
            (tab if in_tab else others).append(pid)
        return tab, others

    def idle(self, idle_seconds):
        """CPU of the tab and of the rest of the browser in % of one core, and
        timer runs per second, over idle_seconds."""
        tab, others = self.split_processes()
        before = ([cpu_ns(p) for p in tab], [cpu_ns(p) for p in others],
                  self.driver.execute_script("return benchWatch.runs"), time.monotonic())
        time.sleep(idle_seconds)
        after = ([cpu_ns(p) for p in tab], [cpu_ns(p) for p in others],
                 self.driver.execute_script("return benchWatch.runs"), time.monotonic())
        wall = after[3] - before[3]
        share = [(sum(after[i]) - sum(before[i])) / 1e9 / wall * 100 for i in (0, 1)]
        return share[0], share[1], (after[2] - before[2]) / wall

    def memory_kb(self):
        return sum(pss_kb(pid) for pid in self.split_processes()[0])

    def close(self):
        self.driver.quit()


class WebBench:
    def __init__(self, settings, origin, log):
        self.settings = settings
        self.origin = origin
        self.log = log
        self.values = {}  # (measure, key) -> list
        self.first_visit = []

    def record(self, measure, key, value):
        if value is not None:
            self.values.setdefault((measure, key), []).append(value)

    def measure(self):
        s = self.settings
        order = list(PAGES)
        for run in range(s.startup_runs):
            print(f"bench: web first frames, round {run + 1} of {s.startup_runs}", file=sys.stderr, flush=True)
            for key, _, page in order:
                load = Load(f"{self.origin}/{page}")
                self.record("first_frame", key, load.first_frame_ms)
                self.record("running", key, load.running_ms())
                load.close()
            order = order[1:] + order[:1]  # no page always first
        for run in range(s.idle_windows):
            print(f"bench: web idle, round {run + 1} of {s.idle_windows}", file=sys.stderr, flush=True)
            for key, _, page in order:
                load = Load(f"{self.origin}/{page}")
                time.sleep(s.settle_seconds)
                tab, others, runs = load.idle(s.idle_seconds)
                self.record("cpu", key, tab)
                self.record("cpu_others", key, others)
                self.record("runs", key, runs)
                self.record("pss", key, load.memory_kb() / 1024)
                load.close()
            order = order[1:] + order[:1]
        print("bench: a first visit to Velkaris's page", file=sys.stderr, flush=True)
        self.log.clear()
        load = Load(f"{self.origin}/v/")
        load.driver.execute_async_script(
            "const done = arguments[0]; navigator.serviceWorker.ready.then(() => setTimeout(done, 1000));")
        load.close()
        self.first_visit = list(self.log)


def report_transfer(first_visit):
    print()
    print("a first visit to Velkaris's page: bytes as sent (gzip -9 but for the icons)")
    own = [(path, size) for path, size, worker in first_visit if not worker]
    kept = [(path, size) for path, size, worker in first_visit if worker]
    fetched = {path for path, _ in own}
    # A headless browser shows no tab, so it fetches no tab icon: the one the page names counts all the same.
    icon = PAGE_DIR / "velkaris-32.png"
    if "/v/velkaris-32.png" not in fetched and icon.exists():
        own.append(("/v/velkaris-32.png (the tab's icon, not fetched headless)", icon.stat().st_size))
    for path, size in own:
        print(f"  {path.removeprefix('/v/') or './':<58} {size:>7}")
    total = sum(size for _, size in own)
    print(f"  {'the page, to show and run':<58} {total:>7}  ≤ {FIRST_VISIT_LIMIT}: "
          f"{verdict(total, FIRST_VISIT_LIMIT)}")
    print(f"  {'then its service worker, to keep the files (' + str(len(kept)) + ' requests)':<58} "
          f"{sum(size for _, size in kept):>7}")


def report(bench):
    s = bench.settings
    median = {k: stats(v)[0] for k, v in bench.values.items()}
    chromium = command_output(["/usr/bin/chromium", "--version"], "Chromium, version unknown")
    print()
    print(f"Velkaris web benchmark, {stamp()}")
    print(f"{machine().split(', Qt ')[0]}, {chromium}, headless, one fresh browser per load, served with gzip")
    print()
    print(ROW.format("", "median", "min - max", "ratio"))
    sections = (
        ("first_frame", f"first contentful paint after navigation (ms), {s.startup_runs} loads each", "a", 0),
        ("running", "first run of the page's 1 ms timer (ms)", "b", 0),
        ("cpu", f"idle CPU of the tab's renderers (% of one core), {s.idle_windows} x {s.idle_seconds:g} s",
         "b", 2),
        ("cpu_others", "the browser's other processes meanwhile (% of one core)", "b", 2),
        ("runs", "timer runs per second meanwhile", "b", 0),
        ("pss", "renderers' PSS after the idle time (MiB)", "b", 1),
    )
    for name, heading, baseline, decimals in sections:
        print()
        print(f"{heading}; ratio to {LABEL[baseline].split()[0]}")
        base = median.get((name, baseline), math.nan)
        for key, label, _ in PAGES:
            if (name, key) not in bench.values:
                continue
            m, low, high = (f"{x:.{decimals}f}" for x in stats(bench.values[(name, key)]))
            to_base = f"{ratio(median.get((name, key), math.nan), base):.2f}" if base > 0 else "-"
            print(ROW.format(label, m, f"{low} - {high}", to_base))
    report_transfer(bench.first_visit)
    print()
    print("targets")
    for label, value, limit in (
            ("first frame, Velkaris ÷ (a)",
             ratio(median.get(("first_frame", "v"), math.nan), median.get(("first_frame", "a"), math.nan)), 1.10),
            ("idle CPU, Velkaris ÷ (b)",
             ratio(median.get(("cpu", "v"), math.nan), median.get(("cpu", "b"), math.nan)), 1.05),
            ("renderers' PSS, Velkaris ÷ (b)",
             ratio(median.get(("pss", "v"), math.nan), median.get(("pss", "b"), math.nan)), 1.05)):
        shown = f"{value:.2f}" if math.isfinite(value) else "-"
        print(f"  {label:<34} {shown:>10}  {f'≤ {limit:.2f}':<10} {verdict(value, limit)}")


def serve(root, port, log):
    handler = functools.partial(GzipHandler, directory=str(root), log=log)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main(arguments):
    if not (PAGE_DIR / "index.html").exists():
        print(f"bench: {PAGE_DIR} is missing: scripts/web builds it", file=sys.stderr)
        return 1
    if arguments[:1] == ["--serve"] and len(arguments) <= 2:
        server = serve(PAGE_DIR, int(arguments[1]) if len(arguments) == 2 else 0, None)
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            threading.Event().wait()
        except KeyboardInterrupt:
            pass
        return 0
    if arguments:
        print(__doc__, end="", file=sys.stdout if arguments in (["-h"], ["--help"]) else sys.stderr)
        return 0 if arguments in (["-h"], ["--help"]) else 2
    log = []
    root = Path(tempfile.mkdtemp(prefix="velkaris-web-bench."))
    server = None
    try:
        make_pages(root)
        server = serve(root, 0, log)
        bench = WebBench(Settings.from_environment(), f"http://127.0.0.1:{server.server_address[1]}", log)
        bench.measure()
        report(bench)
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        return 1
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
