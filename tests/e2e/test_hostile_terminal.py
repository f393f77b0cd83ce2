#!/usr/bin/env python3
"""Nothing from outside leaves the terminal broken or answers for the player.

- Every signal whose default action ends a process (found by trying each on a plain process)
  gives the terminal back first: its settings as they were, the cursor shown, attributes reset.
  SIGTERM, SIGINT and SIGHUP end through the exit path with 128 + N; the others by the signal.
- A terminal that has stopped reading (its buffer full, the program's frame write waiting) does
  not hold the program: a stop signal ends it within about a second, the settings put back;
  also for a user who cannot open the terminal again (after su), whose writes block, and
  without making the shell's descriptor non-blocking.
- Terminal reports and mouse reports, whole or split, answer nothing and open nothing.

The runs themselves are in tests/kit/attacks.py, which scripts/measure-attacks.py repeats.
"""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import (STOP_SIGNALS, reports_run, signal_name, signal_run,  # noqa: E402
                         stalled_run, unreopenable_stalled_run)
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.term import fresh_settings, terminating_signals  # noqa: E402


def test_every_terminating_signal_gives_the_terminal_back(exe):
    checks = Checks()
    before = fresh_settings()
    signals = terminating_signals()
    checks.true(len(signals) > 40, "the terminating signals found: %d" % len(signals))
    for signo in signals:
        signal_run(exe, signo, checks, before)
    finish(checks)


def test_a_stalled_terminal_does_not_hold_a_stop(exe):
    checks = Checks()
    before = fresh_settings()
    for signo in STOP_SIGNALS + (signal.SIGPROF,):
        elapsed = stalled_run(exe, signo, checks, before)
        if elapsed is not None:
            print("     %s on a stalled terminal: ended after %.2f s" % (signal_name(signo), elapsed))
    finish(checks)




def test_a_stalled_terminal_that_cannot_be_reopened_does_not_hold_a_stop(exe):
    """As after su: /proc/self/fd/1 cannot be opened again, so the program writes to the
    shell's own descriptor, which blocks; a stop signal still ends it."""
    checks = Checks()
    before = fresh_settings()
    for signo in STOP_SIGNALS:
        elapsed = unreopenable_stalled_run(exe, signo, checks, before)
        if elapsed is not None:
            print("     %s on a stalled terminal opened once: ended after %.2f s" % (
                signal_name(signo), elapsed))
    finish(checks)


def test_reports_and_mouse_bytes_answer_nothing(exe):
    checks = Checks()
    reports_run(exe, checks)
    finish(checks)


if __name__ == "__main__":
    run_tests(sys.argv[1])
