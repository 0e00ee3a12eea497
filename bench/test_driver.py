#!/usr/bin/env python3
"""Checks the benchmark driver's arithmetic, parsing and report, which no
measurement would show to be wrong. Run: python3 -m unittest bench/test_driver.py"""

import contextlib
import io
import math
import os
import sys
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace
from unittest import mock

# Nothing of the driver's is compiled into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from measuring import measures, programs, report, sizes  # noqa: E402

CONTEXT = """2026-01-01T00:00:00+00:00
Running build-bench/bench/bench_operations
Run on (2 X 2096 MHz CPU s)
name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message
"""


class ParseOperations(unittest.TestCase):
    def test_rows(self):
        cases = {
            "aggregates: the median, not the mean, and the spread": (
                '"Toggle/min_time:0.200_mean",10,200,190,ns,,,,,\n'
                '"Toggle/min_time:0.200_median",10,171,160,ns,,,,,\n'
                '"Toggle/min_time:0.200_stddev",10,9,8,ns,,,,,\n'
                '"Toggle/min_time:0.200_cv",10,0.04,0.04,ns,,,,,\n'
                '"Toggle/min_time:0.200_min",10,150,140,ns,,,,,\n'
                '"Toggle/min_time:0.200_max",10,260,250,ns,,,,,\n',
                {"Toggle": (171, 150, 260)}),
            "one repetition: the plain row is median, min and max": (
                '"Reset/min_time:0.200",1531726,18000,17000,ns,,,,,\n',
                {"Reset": (18000, 18000, 18000)}),
            "a failed operation is left out": (
                '"Reset/min_time:0.200",1,5,5,ns,,,,true,"expected ""0"", got ""7"""\n'
                '"Toggle/min_time:0.200",9,171,160,ns,,,,,\n',
                {"Toggle": (171, 171, 171)}),
        }
        for tag, (rows, expected) in cases.items():
            with self.subTest(tag), contextlib.redirect_stderr(io.StringIO()):
                self.assertEqual(measures.parse_operations(CONTEXT + rows), expected)


class ParseSized(unittest.TestCase):
    def test_medians_by_name_and_size_in_ms(self):
        rows = ('"ReadOneLine/4194304_mean",3,17.0,17.0,ms,,,,,\n'
                '"ReadOneLine/4194304_median",3,16.1,16.0,ms,,,,,\n'
                '"ScanBaseline/67584_median",3,51000,51000,ns,,,,,\n'
                '"ReadConfiguration/1048576",1,2.5,2.5,ms,,,,true,"the mask was not read"\n')
        self.assertEqual(measures.parse_sized(CONTEXT + rows),
                         {("ReadOneLine", 4194304): 16.1, ("ScanBaseline", 67584): 0.051})


class Arithmetic(unittest.TestCase):
    def test_cpu_and_wakeups_over_threads_that_come_and_go(self):
        T = measures.ThreadTimes
        before = {"10": T(1_000_000, 10), "11": T(5_000_000, 50)}
        # 11 ended in between; 12 was born and counts from zero.
        after = {"10": T(3_000_000, 20), "12": T(1_000_000, 5)}
        cpu, wakeups = measures.cpu_and_wakeups(before, after, 100_000_000)
        self.assertAlmostEqual(cpu, 3.0)
        self.assertAlmostEqual(wakeups, 150.0)

    def test_stats(self):
        self.assertEqual(report.stats([4, 1, 3, 2]), (2.5, 1, 4))
        self.assertTrue(all(math.isnan(x) for x in report.stats([])))


class ThreadShares(unittest.TestCase):
    def test_threads_of_one_name_add_up_and_a_new_thread_counts_from_zero(self):
        T = measures.ThreadTimes
        before = {"1": T(1_000_000, 5, "velkaris"), "2": T(0, 0, "QDBusConnection")}
        after = {"1": T(3_000_000, 9, "velkaris"), "2": T(500_000, 1, "QDBusConnection"),
                 "3": T(1_500_000, 2, "QDBusConnection")}
        self.assertEqual(measures.cpu_by_thread(before, after, 100_000_000), {"velkaris": 2.0, "QDBusConnection": 2.0})


class Settings(unittest.TestCase):
    def test_environment(self):
        with mock.patch.dict(os.environ, {"BENCH_IDLE_SECONDS": "0.5", "BENCH_STARTUP_RUNS": "3"}):
            settings = programs.Settings.from_environment()
        self.assertEqual((settings.idle_seconds, settings.startup_runs, settings.idle_windows), (0.5, 3, 5))
        with mock.patch.dict(os.environ, {"BENCH_STARTUP_RUNS": "2.5"}):
            with self.assertRaisesRegex(programs.BenchError, "BENCH_STARTUP_RUNS must be a whole number"):
                programs.Settings.from_environment()

    def test_cores(self):
        cases = [
            ("none named: the last two", "", {0, 1, 2, 3}, [2, 3]),
            ("one core alone", "", {5}, [5]),
            ("named, in any order", "3,1", {0, 1, 2, 3}, [1, 3]),
        ]
        for name, setting, available, chosen in cases:
            with self.subTest(name):
                self.assertEqual(programs.bench_cores(setting, available), chosen)
        for setting, problem in (("1-3", "by number"), ("7", "may not run on")):
            with self.subTest(setting), self.assertRaisesRegex(programs.BenchError, problem):
                programs.bench_cores(setting, {0, 1, 2, 3})


def session(description, **fields):
    """A display session as the report reads it: native programs unless told."""
    return SimpleNamespace(description=description, **{"programs": programs.PROGRAMS, "windows": False,
                                                        "wayland": False, "drawing": False, **fields})


class Report(unittest.TestCase):
    def setUp(self):
        self.bench = measures.Bench(session("Xvfb at 96 dpi"), programs.Settings(memory_seconds=3), None, None)
        self.bench.values = {
            ("startup", "a"): [10.0, 30.0],
            ("startup", "v"): [30.0, 31.0, 29.0],
            ("rss_start", "b"): [2048, 4096, 1024],
            ("rss_start", "v"): [3072],
        }
        self.bench.sizes = {"a": "470x216", "v": "470x216"}
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            report.report(self.bench, {"Toggle": (171.4, 150.0, 260.0)})
        self.lines = output.getvalue().splitlines()

    def section(self, heading):
        start = next(n for n, line in enumerate(self.lines) if line.startswith(heading))
        rows = self.lines[start + 1:]
        return rows[:rows.index("")] if "" in rows else rows

    def test_rows_show_median_spread_and_ratio_to_the_baseline(self):
        startup = self.section("start-up")
        self.assertEqual(startup[0].split(), ["(a)", "bare", "window", "20.0", "10.0", "-", "30.0", "1.00"])
        self.assertEqual(startup[2].split(), ["Velkaris", "30.0", "29.0", "-", "31.0", "1.50"])
        self.assertEqual(startup[1].split(), ["(b)", "field", "+", "1", "ms", "timer", "nan", "nan", "-", "nan",
                                              "nan"])

    def test_memory_is_shown_in_mib(self):
        rss = self.section("VmRSS after start-up (MiB)")
        self.assertIn("2.00   1.00 - 4.00", rss[1])
        self.assertTrue(rss[3].endswith("1.50"))

    def test_a_measure_with_no_baseline_has_no_ratio(self):
        wakeups = self.section("wake-ups per second")
        self.assertTrue(all(row.endswith(" -") for row in wakeups), wakeups)

    def test_targets_are_judged_and_lined_up(self):
        targets = self.section("targets")
        self.assertEqual(targets[1].split()[-5:], ["1.50", "≤", "1.40", "not", "met"])
        self.assertIn("VmRSS after 3 s", targets[5])
        self.assertEqual(targets[6].split()[-5:], ["-", "≤", "1000", "not", "met"])
        self.assertEqual(len({row.index("≤") for row in targets}), 1, targets)

    def test_operations(self):
        operations = self.section("in-process")
        toggle = next(row for row in operations if "TogglePower" in row)
        self.assertEqual(toggle.split(), ["TogglePower", "171", "150", "-", "260"])
        reset = next(row for row in operations if "Reset" in row)
        self.assertEqual(reset.split()[-4:], ["nan", "nan", "-", "nan"])


class FirstDrawing(unittest.TestCase):
    """On X11 the clock times the first drawing beside the map, in the same
    starts, and each is judged against (b)."""

    def report(self, values, **fields):
        bench = measures.Bench(session("Xvfb at 96 dpi", **fields), programs.Settings(), None, None)
        bench.values = values
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            report.report(bench, {})
        return output.getvalue().splitlines()

    def test_targets_against_b(self):
        cases = {
            "both at the limit": ((20.0, 21.0), (24.0, 25.2), ("1.05 met", "1.05 met")),
            "the drawing late though the map is not": ((20.0, 20.0), (24.0, 26.6), ("1.00 met", "1.11 not met")),
            "the map late though the drawing is not": ((20.0, 21.2), (24.0, 24.0), ("1.06 not met", "1.00 met")),
            "no drawing timed": ((20.0, 19.0), None, ("0.95 met", "- not met")),
        }
        labels = ("start-up, Velkaris ÷ (b)", "first drawing, Velkaris ÷ (b)")
        for tag, (mapped, drawn, expected) in cases.items():
            with self.subTest(tag):
                values = {("startup", "b"): [mapped[0]], ("startup", "v"): [mapped[1]]}
                if drawn:
                    values.update({("drawn", "b"): [drawn[0]], ("drawn", "v"): [drawn[1]]})
                lines = self.report(values, drawing=True)
                rows = {line[:36].strip(): line[36:].split() for line in lines[lines.index("targets"):]}
                self.assertEqual(tuple(rows[label][1:3] for label in labels), (["≤", "1.05"],) * 2)
                self.assertEqual(tuple(" ".join(rows[label][:1] + rows[label][3:]) for label in labels), expected)

    def test_its_rows_follow_the_map_where_the_clock_times_it(self):
        values = {("startup", "a"): [10.0], ("startup", "v"): [12.0],
                  ("drawn", "a"): [11.0, 13.0], ("drawn", "b"): [15.0], ("drawn", "v"): [14.0, 16.0, 18.0]}
        lines = self.report(values, drawing=True)
        heading = next(n for n, line in enumerate(lines) if line.startswith("first drawing"))
        self.assertTrue(lines[heading - 5].startswith("start-up, exec to window mapped"), lines[heading - 5])
        self.assertIn("same runs; ratio to (a)", lines[heading])
        self.assertEqual([row.split()[-5:] for row in lines[heading + 1:heading + 4]],
                         [["12.0", "11.0", "-", "13.0", "1.00"], ["15.0", "15.0", "-", "15.0", "1.25"],
                          ["16.0", "14.0", "-", "18.0", "1.33"]])
        self.assertFalse(any(line.startswith("first drawing") for line in self.report(values, drawing=False)))


class ClockLines(unittest.TestCase):
    """What a start's clock says, read into the start's times: up to the first
    drawing where the session's clock times it, up to the map where not."""

    def launch(self, lines, drawing):
        started = SimpleNamespace(stdout=io.StringIO(lines), poll=lambda: None)
        processes = SimpleNamespace(start=lambda command, **options: started, stop=lambda process: None)
        clocked = session("Xvfb", drawing=drawing, environment={}, clock=lambda program: ["clock"])
        with tempfile.TemporaryDirectory() as work:
            bench = measures.Bench(clocked, programs.Settings(), Path(work), processes)
            launched = bench.launch(programs.BY_KEY["v"])
        return launched.pid, launched.mapped_ms, launched.drawn_ms

    def test_times(self):
        mapped = "pid 42\nmapped_ns 20500000 width 470 height 216\n"
        cases = {
            "X11: the map, then the first drawing": (mapped + "drawn_ns 21750000\n", True, (42, 20.5, 21.75)),
            "Wayland: the map, which is the first frame": (mapped, False, (42, 20.5, None)),
        }
        for tag, (lines, drawing, expected) in cases.items():
            with self.subTest(tag):
                pid, mapped_ms, drawn_ms = self.launch(lines, drawing)
                self.assertEqual((pid, mapped_ms, None if math.isnan(drawn_ms) else drawn_ms), expected)

    def test_a_clock_that_ends_early(self):
        cases = {
            "mapped, nothing drawn": ("pid 42\nmapped_ns 20500000 width 470 height 216\n", "drew nothing"),
            "nothing mapped": ("pid 42\n", "showed no window"),
        }
        for tag, (lines, error) in cases.items():
            with self.subTest(tag), self.assertRaisesRegex(programs.BenchError, error):
                self.launch(lines, True)


class WaylandTargets(unittest.TestCase):
    def test_memory_is_judged_against_the_x11_baseline_and_cpu_against_its_own(self):
        settings = programs.Settings(memory_seconds=3)
        x11 = measures.Bench(session("Xvfb"), settings, None, None)
        x11.values = {("rss_start", "b"): [2048], ("cpu", "b"): [9.0]}
        wayland = measures.Bench(session("sway", wayland=True), settings, None, None)
        wayland.values = {("rss_start", "b"): [8192], ("rss_start", "v"): [2253],
                          ("cpu", "b"): [2.0], ("cpu", "v"): [2.2], ("startup", "b"): [100.0], ("startup", "v"): [110.0]}
        judged = {target.label: (round(target.value, 2), report.verdict(target.value, target.limit))
                  for target in report.targets(wayland, {}, x11)}
        self.assertEqual(judged["VmRSS after start-up ÷ (b) on X11"], (1.10, "met"))
        self.assertEqual(judged["idle CPU, Velkaris ÷ (b)"], (1.10, "not met"))
        self.assertEqual(judged["start-up, Velkaris ÷ (b)"], (1.10, "met"))
        self.assertEqual(judged["VmRSS after 3 s ÷ (b) on X11"][1], "not met")


class WineReport(unittest.TestCase):
    """Under Wine there is no (c): its measures fall back to (b), and wineserver's
    CPU stands beside each program's; nothing in-process is shown."""

    def setUp(self):
        wine = session("Wine on Xvfb", programs=programs.WINDOWS_PROGRAMS, windows=True)
        self.bench = measures.Bench(wine, programs.Settings(), None, None)
        self.bench.values = {("startup", "a"): [500.0], ("startup", "v"): [550.0],
                             ("cpu", "b"): [4.0], ("cpu", "v"): [4.4], ("cpu_server", "v"): [1.5],
                             ("wakeups", "b"): [900.0], ("wakeups", "v"): [990.0]}
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            report.report(self.bench, {})
        self.text = output.getvalue()

    def test_rows_are_the_windows_programs_only(self):
        self.assertNotIn("(c)", self.text)
        self.assertNotIn("in-process", self.text)
        self.assertIn("wineserver's CPU", self.text)
        wakeups = self.text.split("wake-ups per second")[1].split("\n\n")[0]
        self.assertIn("ratio to (b)", wakeups)
        self.assertTrue(wakeups.splitlines()[-1].endswith("1.10"), wakeups)

    def test_targets_are_the_windows_ones(self):
        judged = {target.label: (round(target.value, 2), report.verdict(target.value, target.limit))
                  for target in report.targets(self.bench, {}, None)}
        self.assertEqual(judged, {"start-up, Velkaris ÷ (a)": (1.10, "met"),
                                  "idle CPU, Velkaris ÷ (b)": (1.10, "not met")})


class ShellAnswers(unittest.TestCase):
    READING = {("ReadConfiguration", 4096 * 1024): 20.0, ("ReadConfiguration", 1024 * 1024): 5.0}

    def test_each_against_the_start_and_the_long_read_against_start_plus_reader(self):
        times = {"--version": [10.0, 12.0, 11.0], "--command": [11.0, 13.0, 12.0],
                 "--powers, 4 MiB": [40.0, 41.0, 39.0]}
        rows = report.shell_rows(times, self.READING)
        self.assertEqual(rows[1][:5], ("--command", 12.0, 11.0, 13.0, 11.0))
        self.assertAlmostEqual(rows[1][5], 12 / 11)
        self.assertEqual(rows[2][4], 31.0)  # 11 ms of start, 20 of the 4 MiB reader
        self.assertAlmostEqual(rows[2][5], 40 / 31)

    def test_verdict_is_the_worst_answer(self):
        for command, verdict in (([11.0, 12.0], "met"), ([13.0, 12.5], "not met")):
            with self.subTest(verdict):
                output = io.StringIO()
                with contextlib.redirect_stdout(output):
                    report.report_shell({"--version": [11.0, 11.0], "--mask": [11.5], "--command": command},
                                        self.READING)
                self.assertTrue(output.getvalue().rstrip().endswith(f": {verdict}"), output.getvalue())

    def test_the_long_configuration_is_as_long_as_read(self):
        text = measures.configuration(4096 * 1024)
        self.assertLessEqual(len(text.encode()), 4096 * 1024)
        self.assertGreater(len(text), 4096 * 1024 - 128)
        self.assertTrue(text.endswith('seta g_forcePowerDisable "8256"\n'))


class ExeBreakdown(unittest.TestCase):
    MAP = """Archive member included to satisfy reference by file (symbol)
 .text          0x0000000140009000    0x99999 /qt/lib/libQt6Core.a(ignored.cpp.obj)
Linker script and memory map

LOAD /qt/lib/libQt6Core.a
.text           0x0000000140001000   0xea9000
 *(.text)
 .text          0x0000000140001000      0x510 /mingw/lib/crt2.o
 .text          0x0000000140001510      0x100 /qt/lib/libQt6Core.a(qstring.cpp.obj)
 .text._ZN7QString6appendERKS_
                0x0000000140001610       0x40 /qt/lib/libQt6Core.a(qstring.cpp.obj)
                0x0000000140001610                QString::append(QString const&)
 .text          0x0000000140001650       0x20 CMakeFiles/velkaris.dir/objects.a(main.cpp.obj)
 .text          0x0000000140001670       0x10 ../main_window/libmain_window.a(main_window.cpp.obj)
.rdata          0x0000000140ed9000   0x281e00
 .rdata         0x0000000140ed9000      0x200 /qt/lib/objects-Release/Widgets_resources_1/.rcc/qrc_qstyle.cpp.obj
.debug_info     0x00000001412eb000    0x54400
 .debug_info    0x00000001412eb000     0x5000 /qt/lib/libQt6Core.a(qstring.cpp.obj)
"""

    def test_sizes_by_library_loaded_sections_only(self):
        self.assertEqual(sizes.exe_breakdown(self.MAP), {
            "crt2.o": 0x510,
            "libQt6Core.a": 0x140,  # a wrapped section name counts; what precedes the map and debug do not
            "Velkaris's own code": 0x30,
            "Widgets_resources_1": 0x200,
        })


class WasmBreakdown(unittest.TestCase):
    MAP = """    Addr      Off     Size Out     In      Symbol
       -        8      918 TYPE
       -    1c44f   79f1d6 CODE
       -    1c452       9d         <internal>:(__wasm_call_ctors)
       -    1c4ef      241         CMakeFiles/velkaris.dir/main.cpp.o:(__main_argc_argv)
       -    1c4ef      241                 main
       -    1c730      a93         /qt/lib/libQt6Core.a(qstring.cpp.o):(_ZN7QString6appendERKS_)
       -    1d1c3       40         ../main_window/libmain_window.a(main_window.cpp.o):(_ZN5Form1C2Ev)
       -   7bb625   421d04 DATA
     400   7bb626   3f6a68 .rodata
   1f9ba   7dabe9       2c         /qt/lib/libQt6Core.a(qstring.cpp.o):(.rodata..L.str)
   1f9e6   7dac15   12f2dd         CMakeFiles/velkaris.dir/web/.qt/rcc/qrc_page_fonts.cpp.o:(.rodata._ZL16qt_resource_data)
   1f9e6   7dac15   12f2dd                 _ZL16qt_resource_data
       -   bdd329   572f2e CUSTOM(name)
       -   bdd329      100         /qt/lib/libQt6Core.a(qstring.cpp.o):(names)
"""

    def test_sizes_by_library_code_and_data_only(self):
        self.assertEqual(sizes.wasm_breakdown(self.MAP), {
            "<internal>": 0x9d,
            "Velkaris's own code": 0x241 + 0x40,  # a symbol under its chunk does not count again
            "libQt6Core.a": 0xa93 + 0x2c,  # data segments and the name section do not count
            "resources: page_fonts": 0x12f2dd,
        })


if __name__ == "__main__":
    unittest.main()
