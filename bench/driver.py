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
                               reading a mask out of long text, the shell's
                               answers (--powers, --command, --mask) beside
                               --version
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
  BENCH_CORES           the cores every program runs on    (the last two)
"""

import os
import shutil
import signal
import sys
import tempfile
from pathlib import Path

from measuring.measures import Bench, measure_mask_reading, measure_operations, measure_shell
from measuring.programs import WINDOWS_BUILD_DIR, BenchError, Processes, Settings, bench_cores, warn
from measuring.report import report, report_mask_reading, report_shell
from measuring.sessions import SESSIONS, WineSession
from measuring.sizes import report_exe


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
    reading = measure_mask_reading(settings, work, processes)
    report_mask_reading(reading)
    warn("the shell's answers")
    report_shell(measure_shell(settings, work, processes), reading)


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
        settings = Settings.from_environment()
        os.sched_setaffinity(0, bench_cores(settings.cores, os.sched_getaffinity(0)))
        bench_all(arguments == ["--soak"], settings, work, processes, sessions)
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
