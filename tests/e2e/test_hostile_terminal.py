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
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import (STOP_SIGNALS, reports_run, signal_name, signal_run, slave_path,  # noqa: E402
                         stalled_run)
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


NOBODY = 65534


def test_a_stalled_terminal_that_cannot_be_reopened_does_not_hold_a_stop(exe):
    """As after su: /proc/self/fd/1 cannot be opened again, so the program writes to the
    shell's own descriptor, which blocks. As root the program runs as nobody on root's
    terminal; as another user on a terminal whose mode lets nobody open it until it has
    started."""
    checks = Checks()
    before = fresh_settings()
    directory = tempfile.mkdtemp(prefix="zarnip-e2e-")
    copy = os.path.join(directory, "zarnip")
    shutil.copy2(exe, copy)
    root = os.getuid() == 0

    def cannot_reopen():
        if root:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        else:
            os.fchmod(1, 0)

    def holds_only_the_shells_descriptor(t, how):
        if not root:
            os.chmod(slave_path(t), 0o620)  # for the probe that fills the terminal
        fds = "/proc/%d/fd" % t.pid
        terminal = slave_path(t)
        on_terminal = [fd for fd in os.listdir(fds) if os.readlink(os.path.join(fds, fd)) == terminal]
        checks.equal(sorted(on_terminal), ["0", "1", "2"], "%s: the terminal not opened again" % how)
        with open("/proc/%d/fdinfo/1" % t.pid) as f:
            flags = int(next(line for line in f if line.startswith("flags:")).split()[1], 8)
        checks.true(not flags & os.O_NONBLOCK, "%s: the shell's descriptor still blocks" % how)

    try:
        if root:
            os.chown(directory, NOBODY, NOBODY)
            os.chown(copy, NOBODY, NOBODY)
        for signo in STOP_SIGNALS:
            elapsed = stalled_run(copy, signo, checks, before, copy=False,
                                  before_exec=cannot_reopen,
                                  started=holds_only_the_shells_descriptor)
            if elapsed is not None:
                print("     %s on a stalled terminal opened once: ended after %.2f s" % (
                    signal_name(signo), elapsed))
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    finish(checks)


def test_reports_and_mouse_bytes_answer_nothing(exe):
    checks = Checks()
    reports_run(exe, checks)
    finish(checks)


if __name__ == "__main__":
    run_tests([test_every_terminating_signal_gives_the_terminal_back,
               test_a_stalled_terminal_does_not_hold_a_stop,
               test_a_stalled_terminal_that_cannot_be_reopened_does_not_hold_a_stop,
               test_reports_and_mouse_bytes_answer_nothing], sys.argv[1])
