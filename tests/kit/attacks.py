"""Runs from outside that the end-to-end tests make once and scripts/measure-attacks.py many
times: a signal, a stalled terminal and a signal, terminal reports typed into the quiz. Each
run adds what went wrong to a Checks."""

import errno
import fcntl
import os
import signal
import struct
import termios
import time

from kit.quiz import wait_for_question
from kit.term import ESC, ZarnipTerm

STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# A generous bound for the noisy machines: the program aims at well under a second.
STALLED_STOP_BOUND_S = 3.0


def signal_name(signo):
    try:
        return signal.Signals(signo).name
    except ValueError:
        return "SIGRTMIN+%d" % (signo - signal.SIGRTMIN)


def wait_drawn(t):
    """Waits until the program is in raw mode and has drawn its title bar."""
    def drawn(term):
        return not term.settings()[3] & termios.ECHO and "Zarnip" in term.text(1)
    t.wait_for(drawn, timeout=10, what="raw mode and the title bar")


def check_given_back(t, checks, how, before):
    checks.equal(t.settings(), before, "%s: terminal settings as they were" % how)
    checks.true(not t.cursor_hidden(), "%s: cursor shown" % how)
    attrs = t.screen.cursor.attrs
    checks.true((attrs.fg, attrs.bg, attrs.bold, attrs.reverse) == ("default", "default", False, False),
                "%s: attributes reset (%r)" % (how, attrs))
    checks.true(b"\x1b[0 q" in t.output[-200:], "%s: default cursor shape put back" % how)


def signal_run(exe, signo, checks, before):
    """One run: the quiz drawn, then signo from outside."""
    how = signal_name(signo)
    with ZarnipTerm(exe) as t:
        wait_drawn(t)
        t.signal(signo)
        code = t.wait_exit(timeout=10)
        want = 128 + signo if signo in STOP_SIGNALS else -signo
        checks.equal(code, want, "%s: exit code" % how)
        check_given_back(t, checks, how, before)


def slave_path(t):
    return os.readlink("/proc/%d/fd/1" % t.pid)


def fill_terminal(t, probe):
    """Stops reading and makes the program repaint (a resize each time) until the terminal
    takes no more output: a write of NULs by the probe is cut short or refused."""
    deadline = time.monotonic() + 20
    columns = t.cols
    while time.monotonic() < deadline:
        columns = t.cols + 1 if columns == t.cols else t.cols
        fcntl.ioctl(t.fd, termios.TIOCSWINSZ, struct.pack("HHHH", t.rows, columns, 0, 0))
        time.sleep(0.02)
        try:
            if os.write(probe, bytes(256)) < 256:
                break
        except OSError as e:
            if e.errno != errno.EAGAIN:
                raise
            break
    else:
        return False
    # One more repaint, so that a frame surely waits to be written.
    fcntl.ioctl(t.fd, termios.TIOCSWINSZ, struct.pack("HHHH", t.rows, t.cols + 2, 0, 0))
    return True


def stalled_run(exe, signo, checks, before):
    """One run: the terminal stops reading until the program's frame write waits, then signo.
    Gives the seconds from the signal to the end."""
    how = "stalled terminal, %s" % signal_name(signo)
    with ZarnipTerm(exe) as t:
        wait_drawn(t)
        t.settle(quiet=0.2)
        probe = os.open(slave_path(t), os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            if not checks.true(fill_terminal(t, probe), "%s: the terminal's buffer filled" % how):
                return None
            time.sleep(0.3)  # the program is now waiting to write the rest of a frame
            start = time.monotonic()
            t.signal(signo)
            while t.running() and time.monotonic() - start < 10:
                time.sleep(0.005)  # without reading: the terminal stays stalled
            elapsed = time.monotonic() - start
            checks.true(elapsed < STALLED_STOP_BOUND_S, "%s: ended %.2f s after the signal" % (how, elapsed))
            if t.running():
                return elapsed
            want = 128 + signo if signo in STOP_SIGNALS else -signo
            checks.equal(t.exit_code, want, "%s: exit code" % how)
            checks.equal(t.settings(), before, "%s: terminal settings as they were" % how)
            return elapsed
        finally:
            os.close(probe)


def reports_run(exe, checks):
    """One run: terminal and mouse reports, whole and split, typed into the waiting quiz."""
    with ZarnipTerm(exe) as t:
        wait_for_question(t, timeout=10, quiet=0.3)
        screen = [t.text(row) for row in range(1, t.rows + 1)]
        stat = os.stat(t.exe)
        click = b"\x1b[M" + bytes([32, 32 + 51, 32 + 1])  # a click on column 51 ("S") of row 1
        reports = [b"\x1b]11;rgb:0000/0000/0000\x07", b"\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
                   b"\x1bP1$r0m\x1b\\", b"\x1b_Ga=1\x1b\\", click, b"\x1b[<0;51;1M"]
        for report in reports:
            t.send(report)
            t.pump(0.02)
            for split in (1, 2, 3, len(report) - 1):  # the rest within the Escape wait
                t.send(report[:split])
                t.pump(0.01)
                t.send(report[split:])
                t.pump(0.02)
        t.settle(quiet=0.3)
        checks.true(t.running(), "still running")
        checks.equal([t.text(row) for row in range(1, t.rows + 1)], screen, "the screen unchanged")
        after = os.stat(t.exe)
        checks.equal((after.st_ino, after.st_mtime_ns), (stat.st_ino, stat.st_mtime_ns),
                     "the executable not rewritten")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "Escape still ends it")
