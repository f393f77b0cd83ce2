#!/usr/bin/env python3
"""The terminal is given back as it was on every way out, and frames stay inside the terminal.

Starts the program in a pseudo-terminal of its own, reads the screen back with pyte, and checks
after each way out (Escape, SIGTERM, SIGINT, SIGHUP, a crash signal) that the terminal settings
are exactly what they were, the cursor is shown, attributes are reset and the cursor's shape,
which pyte does not report, is never changed. Also: raw mode while running, key sequences never
end the quiz as an Escape, no alternate screen and no terminal query but the cursor shape's, a
resize to a smaller terminal draws nothing outside it, an idle quiz makes no output, a terminal
that reports its shape gets it back, and no answer, however late, reaches the shell.
"""
import os
import re
import shutil
import signal
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import (CURSOR_SHAPE_ANSWERS, check_given_back, cursor_shape_run,  # noqa: E402
                         late_answer_run)
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.term import (CURSOR_SHAPE_QUERY, SHAPE_SET, InMultiplexer, ZarnipTerm, copy_executable,  # noqa: E402
                      fresh_settings)

BEFORE = fresh_settings()  # what a new terminal has: what the program must give back


def session(exe, env, columns=80, rows=25):
    """The program in a new terminal, without the harness's colour wish unless env says."""
    return ZarnipTerm(exe, cols=columns, rows=rows, env={"COLORTERM": None, **env})


def check_running_raw(s, checks, how):
    lflag = s.settings()[3]
    checks.true(not lflag & (termios.ECHO | termios.ICANON | termios.ISIG), "%s: raw mode while running" % how)


def check_no_queries(s, checks, how, term="xterm-256color"):
    # The one question asked: the cursor's shape, so that it is put back (not on a dumb terminal).
    asked = s.output.count(CURSOR_SHAPE_QUERY)
    checks.equal(asked, 0 if term == "dumb" else 1, "%s: the cursor shape asked" % how)
    out = s.output.replace(CURSOR_SHAPE_QUERY, b"")
    checks.true(b"\x1b[?1049h" not in out and b"\x1b[?47h" not in out, "%s: no alternate screen" % how)
    for query in (rb"\x1b\[\d*n", rb"\x1b\[>?\d*c", rb"\x1b\]", rb"\x1bP", rb"\x1b\[\?\d+\$p"):
        checks.true(re.search(query, out) is None, "%s: no terminal query %r" % (how, query))


def test_escape_ends_with_0_and_gives_the_terminal_back(exe):
    """Escape ends the quiz with code 0 and the exit screen; the prompt resumes at row 14."""
    checks = Checks()
    for env in ({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, {"TERM": "xterm-256color"},
                {"TERM": "xterm"}, {"TERM": "xterm", "NO_COLOR": "1"}, {"TERM": "dumb"}):
        how = "Escape under %s" % env
        with session(exe, env) as s:
            s.drain(1.5)
            check_running_raw(s, checks, how)
            s.send(b"\x1b")
            checks.equal(s.wait_exit(), 0, "%s: exit code" % how)
            checks.equal(s.cursor(), (1, 14), "%s: cursor at row 14, column 1" % how)
            check_given_back(s, checks, how, BEFORE)
            checks.true(b"\x1b[0 q" not in s.output, "%s: no blinking block left for a steady cursor" % how)
            check_no_queries(s, checks, how, env["TERM"])
            if "NO_COLOR" in env or env["TERM"] == "dumb":
                checks.true(re.search(rb"\x1b\[[0-9;]*(3[0-9]|4[0-9]|9[0-7]|38;|48;)[0-9;]*m", s.output) is None,
                            "%s: no colour in a monochrome terminal" % how)
    finish(checks)


def test_signals_end_through_the_exit_path(exe):
    """SIGTERM, SIGINT and SIGHUP end with 128 + the signal; a crash signal by the signal, the
    terminal given back first."""
    checks = Checks()
    for signo in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGSEGV):
        how = "signal %s" % signo.name
        with session(exe, {"TERM": "xterm-256color"}) as s:
            s.drain(1.5)
            s.signal(signo)
            want = -signo if signo == signal.SIGSEGV else 128 + signo
            checks.equal(s.wait_exit(), want, "%s: exit code" % how)
            if signo != signal.SIGSEGV:
                checks.equal(s.cursor(), (1, 14), "%s: cursor at row 14, column 1" % how)
            check_given_back(s, checks, how, BEFORE)
    finish(checks)


def test_keys_sequences_resize_and_idle(exe):
    """Ctrl+C, Ctrl+Z and Ctrl+\\ are ordinary keys in raw mode; cursor and function keys, whole
    or split across writes, never leak an Escape; an idle quiz sends nothing; a smaller
    terminal shows the clipped top-left part and nothing outside it."""
    checks = Checks()
    with session(exe, {"TERM": "xterm-256color"}) as s:
        s.drain(1.5)
        s.send(b"\x03\x1a\x1c")
        s.drain(0.5)
        checks.true(s.running(), "Ctrl+C, Ctrl+Z, Ctrl+\\: still running")
        for keys in (b"\x1b[A", b"\x1bOP", b"\x1b[1;5C", b"\x1b[24~", b"\x1b[[A", b"\x1b[99~"):
            s.send(keys)
            s.drain(0.1)
            for split in (1, 2):  # the Escape waits 50 ms for the rest
                s.send(keys[:split])
                s.drain(0.02)
                s.send(keys[split:])
                s.drain(0.1)
        if not checks.true(s.running(), "escape sequences: still running"):
            finish(checks, s)
        # An idle quiz sends nothing at all (no blinking cells on the quiz screen).
        s.drain(0.5)
        before = len(s.output)
        s.drain(1.0)
        checks.equal(len(s.output) - before, 0, "idle: bytes sent in 1 s")
        s.set_size(60, 20)
        s.signal(signal.SIGWINCH)  # the kernel sends it too; twice does no harm
        mark = len(s.output)
        s.drain(0.5)
        after = s.output[mark:]
        checks.true(b"\x1b[2J" in after, "resize: the whole frame is repainted")
        moves = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", after)]
        checks.true(moves and all(r <= 20 and c <= 60 for r, c in moves), "resize: no cursor move outside 60 x 20")
        s.send(b"\x1b")
        checks.equal(s.wait_exit(), 0, "after resize: Escape still ends with 0")
        check_given_back(s, checks, "after resize", BEFORE)
        finish(checks, s)


def test_a_reported_cursor_shape_is_put_back(exe):
    """A terminal that answers: the cursor shape it reports is the one put back, and a key typed
    with the answer still counts. One that answers only the device attributes keeps its shape."""
    checks = Checks()
    for answer, reset in CURSOR_SHAPE_ANSWERS:
        cursor_shape_run(exe, answer, reset, checks, BEFORE)
    finish(checks)


def test_no_answer_reaches_the_shell(exe):
    """An answer that comes late, in two pieces, after the Escape: none of it is left for the
    shell. Inside tmux, which answers only the device attributes, an Escape typed while the
    answer comes still ends the quiz, and nothing of the answer reaches the shell after it."""
    checks = Checks()
    late_answer_run(exe, checks)
    tmux = shutil.which("tmux")
    if checks.true(tmux is not None, "tmux is installed (package tmux)"):
        directory, copy = copy_executable(exe)
        try:
            with InMultiplexer("tmux", ["sh", "-c", "%s; echo \"rc=$?\"; exec cat" % copy]) as s:
                s.wait_for(lambda t: "Zarnip" in t.text(1), timeout=10, what="the title bar inside tmux")
                s.send(b"\x1b")
                s.wait_for(lambda t: "rc=" in "".join(t.text(r) for r in range(1, 26)), timeout=10,
                           what="the quiz ended inside tmux")
                shown = "".join(t + "\n" for t in (s.text(r) for r in range(1, 26)))
                checks.true("rc=0" in shown, "inside tmux: the Escape typed at start ends the quiz")
                checks.true(re.search(r"\$r|\?\d+;|\^\[", shown) is None, "inside tmux: no answer shown to the shell")
                checks.equal(SHAPE_SET.findall(s.output), [], "inside tmux: the outer cursor's shapes set")
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    finish(checks)


def test_too_small_a_terminal_waits_for_room(exe):
    """It waits in raw mode for room; Escape leaves with 0, the terminal given back."""
    checks = Checks()
    with session(exe, {"TERM": "xterm-256color"}, columns=79, rows=25) as s:
        s.wait_for(lambda term: "Press Escape to leave." in term.text(8), what="the message")
        checks.true(b"at least 80 x 25" in s.output, "79 x 25: says why")
        check_running_raw(s, checks, "79 x 25")
        s.send(b"\x1b")
        checks.equal(s.wait_exit(), 0, "79 x 25: exit code")
        check_given_back(s, checks, "79 x 25", BEFORE)
        finish(checks, s)


if __name__ == "__main__":
    run_tests(sys.argv[1])
