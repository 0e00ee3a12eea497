"""The programs measured and their baselines, where they are built, the
run's settings, and the processes started, which every other part uses."""

import dataclasses
import os
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path


PROJECT_ROOT = Path(__file__).resolve().parent.parent.parent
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
    cores: str = ""  # "12,13"; empty: the last two this process may run on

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


def bench_cores(setting, available):
    """The cores every program, baseline and display server runs on, the same
    for all, so that a ratio compares starts scheduled alike: those named in
    `setting` ("12,13"), else the last two of `available`."""
    if not setting:
        return sorted(available)[-2:]
    try:
        chosen = sorted({int(core) for core in setting.split(",")})
    except ValueError:
        raise BenchError(f"BENCH_CORES must name cores by number, as 12,13, not {setting!r}") from None
    if not set(chosen) <= set(available):
        raise BenchError(f"BENCH_CORES names cores this process may not run on: {setting}")
    return chosen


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


def command_output(command, fallback):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip() or fallback
    except (OSError, subprocess.CalledProcessError):
        return fallback


def warn(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)
