#!/usr/bin/env python3
"""Runs the attacks from outside on the real program many times and prints a table: attack,
runs, held. A run holds when every check of it passes (see tests/kit/attacks.py).

    scripts/measure-attacks.py [BUILD_DIR] [--rounds N] [--fuzz-runs M] [--paste-bytes B]

The program runs with the environment ctest gives the end-to-end tests of that build (on a
sanitizer build, its ASAN_OPTIONS and UBSAN_OPTIONS).

- every signal whose default action ends a process, N times each: the terminal given back;
- a stalled terminal (its buffer full) and SIGTERM, SIGINT, SIGHUP, N times each: the end within
  a second, the settings given back, 128 + N; the seconds from the signal to the end;
- terminal and mouse reports, whole and split, N times: nothing answered, nothing rewritten;
- the key decoder's properties on M random inputs (zarnip_fuzz_keys, seeds 1 to 5);
- the colour write's identity cases (the ConfigWriter unit tests as root), N times;
- a paste of B S keys (1 MiB) then Escape, N times: at most one rewrite of the program file,
  the end within a second of the Escape.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from kit import attacks as hostile  # noqa: E402
from kit.checks import Checks  # noqa: E402
from kit.term import fresh_settings, terminating_signals  # noqa: E402


def ctest_environment(build, test="e2e.test_hostile_terminal"):
    """The variables ctest sets for an end-to-end test of the build, as NAME -> value."""
    try:
        r = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", "^%s$" % test],
                           capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return {}
    env = {}
    for t in json.loads(r.stdout).get("tests", []):
        for prop in t.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                env.update(item.partition("=")[::2] for item in prop["value"])
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--fuzz-runs", type=int, default=200000)
    parser.add_argument("--paste-bytes", type=int, default=1 << 20)
    args = parser.parse_args()
    os.environ.update(ctest_environment(args.build))  # the harness hands them to the program
    exe = os.path.join(args.build, "zarnip")
    rows = []

    before = fresh_settings()
    signals = terminating_signals()
    runs = held = 0
    broken = set()
    for _ in range(args.rounds):
        for signo in signals:
            checks = Checks()
            try:
                hostile.signal_run(exe, signo, checks, before)
            except AssertionError as e:
                checks.failures.append(str(e).splitlines()[0])
            runs += 1
            held += not checks.failures
            if checks.failures:
                broken.add(hostile.signal_name(signo))
    rows.append(("each of the %d terminating signals, terminal given back" % len(signals), runs, held,
                 ", ".join(sorted(broken)) or "-"))

    times = []
    runs = held = 0
    for _ in range(args.rounds):
        for signo in hostile.STOP_SIGNALS:
            checks = Checks()
            try:
                elapsed = hostile.stalled_run(exe, signo, checks, before)
            except AssertionError as e:
                checks.failures.append(str(e).splitlines()[0])
                elapsed = None
            runs += 1
            ok = not checks.failures and elapsed is not None and elapsed < 1.0
            held += ok
            if elapsed is not None:
                times.append(elapsed)
    note = ("signal to end: min %.2f s, median %.2f s, max %.2f s" %
            (min(times), statistics.median(times), max(times))) if times else "-"
    rows.append(("stalled terminal, then SIGTERM/SIGINT/SIGHUP: ended within 1 s, modes back",
                 runs, held, note))

    runs = held = 0
    for _ in range(args.rounds):
        checks = Checks()
        try:
            hostile.reports_run(exe, checks)
        except AssertionError as e:
            checks.failures.append(str(e).splitlines()[0])
        runs += 1
        held += not checks.failures
    rows.append(("OSC/DCS/APC reports and mouse clicks, whole and split, in the running quiz",
                 runs, held, "-"))

    fuzz = os.path.join(args.build, "tests", "fuzz", "zarnip_fuzz_keys")
    runs = held = 0
    for seed in range(1, 6):
        r = subprocess.run([fuzz, "--runs", str(args.fuzz_runs), "--seed", str(seed)],
                           capture_output=True, text=True)
        runs += args.fuzz_runs
        held += args.fuzz_runs if r.returncode == 0 else 0
    rows.append(("key decoder properties: split = whole, none pending, no key from a report",
                 runs, held, "each input also split 4 ways, plus a made-up stream"))

    unit = os.path.join(args.build, "tests", "zarnip_tests")
    cases = "ConfigWriter.*:ConfigTest.AFileTheWrite*:ConfigTest.StartUp*"
    runs = held = 0
    for _ in range(args.rounds):
        r = subprocess.run([unit, "--gtest_filter=" + cases], capture_output=True, text=True)
        runs += 1
        held += r.returncode == 0 and "SKIPPED" not in r.stdout
    rows.append(("colour write identity: owner, group, mode, ACL, capability kept or refused",
                 runs, held, "8 cases a run" + ("" if os.geteuid() == 0 else " (not root: skipped)")))

    rewrites, ends = [], []
    runs = held = 0
    for _ in range(args.rounds):
        checks = Checks()
        try:
            written, ended = hostile.paste_run(exe, checks, args.paste_bytes)
        except AssertionError as e:
            checks.failures.append(str(e).splitlines()[0])
            written, ended = None, None
        runs += 1
        held += (not checks.failures and written is not None and written <= 1
                 and ended is not None and ended < 1.0)
        if written is not None:
            rewrites.append(written)
        if ended is not None:
            ends.append(ended)
    note = "rewrites: max %s; Escape to end: %s" % (
        max(rewrites) if rewrites else "-",
        "max %.2f s" % max(ends) if ends else "never")
    rows.append(("a paste of %d S, then Escape: at most one rewrite, ended within 1 s"
                 % args.paste_bytes, runs, held, note))

    print("| attack | runs | held | note |")
    print("|---|---|---|---|")
    for what, runs, held, note in rows:
        print("| %s | %d | %d | %s |" % (what, runs, held, note))


if __name__ == "__main__":
    main()
