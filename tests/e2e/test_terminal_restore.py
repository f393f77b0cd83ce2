#!/usr/bin/env python3
"""The terminal is given back as it was on every way out, and frames stay inside the terminal.

Starts the program in a pseudo-terminal of its own, reads the screen back with pyte, and checks
after each way out (Escape, SIGTERM, SIGINT, SIGHUP, a crash signal) that the terminal settings
are exactly what they were, the cursor is shown with its default shape and attributes are reset.
Also: raw mode while running, key sequences never end the quiz as an Escape, no alternate screen and no terminal query but the cursor shape's, a resize to a smaller
terminal draws nothing outside it, and an idle quiz makes no output.
"""
import os
import re
import shutil
import signal
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import CURSOR_SHAPE_ANSWERS, cursor_shape_run  # noqa: E402
from kit.checks import Checks  # noqa: E402
from kit.term import (CURSOR_SHAPE_QUERY, InMultiplexer, ZarnipTerm, copy_executable,  # noqa: E402
                      cursor_shape_reset, fresh_settings)

EXE = sys.argv[1]
BEFORE = fresh_settings()  # what a new terminal has: what the program must give back


def session(env, columns=80, rows=25):
    """The program in a new terminal, without the harness's colour wish unless env says."""
    return ZarnipTerm(EXE, cols=columns, rows=rows, env={"COLORTERM": None, **env})


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def check_given_back(s, how, term="xterm-256color"):
    check(s.settings() == BEFORE, f"{how}: terminal settings restored")
    check(not s.cursor_hidden(), f"{how}: cursor shown")
    tail = s.output[-200:]
    # pyte says nothing about its cursor: the terminfo entry's reset, or no shape ever set.
    reset = cursor_shape_reset(term)
    if reset:
        check(reset + b"\x1b[?25h" in tail, f"{how}: cursor shape put back ({reset!r})")
    else:
        check(re.search(rb"\x1b\[\d* q", s.output) is None, f"{how}: cursor shape never changed")
    check(b"\x1b[0 q" not in s.output, f"{how}: no blinking block left for a steady cursor")
    check(b"\x1b[0m" in tail, f"{how}: attributes reset")


def check_running_raw(s, how):
    lflag = s.settings()[3]
    check(not lflag & (termios.ECHO | termios.ICANON | termios.ISIG), f"{how}: raw mode while running")


def check_no_queries(s, how, term="xterm-256color"):
    # The one question asked: the cursor's shape, so that it is put back (not on a dumb terminal).
    asked = s.output.count(CURSOR_SHAPE_QUERY)
    check(asked == (0 if term == "dumb" else 1), f"{how}: the cursor shape asked {asked} times")
    out = s.output.replace(CURSOR_SHAPE_QUERY, b"")
    check(b"\x1b[?1049h" not in out and b"\x1b[?47h" not in out, f"{how}: no alternate screen")
    for query in (rb"\x1b\[\d*n", rb"\x1b\[>?\d*c", rb"\x1b\]", rb"\x1bP", rb"\x1b\[\?\d+\$p"):
        check(re.search(query, out) is None, f"{how}: no terminal query {query!r}")


# Escape ends the quiz with code 0 and the exit screen; the prompt resumes at row 14.
for env in ({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, {"TERM": "xterm-256color"},
            {"TERM": "xterm"}, {"TERM": "xterm", "NO_COLOR": "1"}, {"TERM": "dumb"}):
    how = f"Escape under {env}"
    s = session(env)
    s.drain(1.5)
    check_running_raw(s, how)
    s.send(b"\x1b")
    code = s.wait_exit()
    check(code == 0, f"{how}: exit code 0 (got {code})")
    check(s.cursor() == (1, 14), f"{how}: cursor at row 14, column 1")
    check_given_back(s, how, env["TERM"])
    check_no_queries(s, how, env["TERM"])
    if "NO_COLOR" in env or env["TERM"] == "dumb":
        check(re.search(rb"\x1b\[[0-9;]*(3[0-9]|4[0-9]|9[0-7]|38;|48;)[0-9;]*m", s.output) is None,
              f"{how}: no colour in a monochrome terminal")
    s.close()

# Signals from outside run the exit path and end with 128 + the signal number.
for signo in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    how = f"signal {signo.name}"
    s = session({"TERM": "xterm-256color"})
    s.drain(1.5)
    s.signal(signo)
    code = s.wait_exit()
    check(code == 128 + signo, f"{how}: exit code {128 + signo} (got {code})")
    check(s.cursor() == (1, 14), f"{how}: cursor at row 14, column 1")
    check_given_back(s, how)
    s.close()

# A crash signal still gives the terminal back before the default action.
s = session({"TERM": "xterm-256color"})
s.drain(1.5)
s.signal(signal.SIGSEGV)
check(s.wait_exit() == -signal.SIGSEGV, "SIGSEGV: ends by the signal")
check_given_back(s, "SIGSEGV")
s.close()

# Ctrl+C and Ctrl+Z are ordinary keys in raw mode: the program goes on.
s = session({"TERM": "xterm-256color"})
s.drain(1.5)
s.send(b"\x03\x1a\x1c")
s.drain(0.5)
check(s.running(), "Ctrl+C, Ctrl+Z, Ctrl+\\: still running")
# Cursor and function keys, whole or split across writes, never leak an Escape that would end it.
for keys in (b"\x1b[A", b"\x1bOP", b"\x1b[1;5C", b"\x1b[24~", b"\x1b[[A", b"\x1b[99~"):
    s.send(keys)
    s.drain(0.1)
    for split in (1, 2):  # the Escape waits 50 ms for the rest
        s.send(keys[:split])
        s.drain(0.02)
        s.send(keys[split:])
        s.drain(0.1)
running = s.running()
check(running, "escape sequences: still running")
if running:
    # An idle quiz sends nothing at all (no blinking cells on the quiz screen).
    s.drain(0.5)
    before = len(s.output)
    s.drain(1.0)
    check(len(s.output) == before, f"idle: no output ({len(s.output) - before} bytes in 1 s)")
    # A smaller terminal shows the clipped top-left part; nothing is drawn outside it.
    s.set_size(60, 20)
    s.signal(signal.SIGWINCH)  # the kernel sends it too; twice does no harm
    mark = len(s.output)
    s.drain(0.5)
    after = s.output[mark:]
    check(b"\x1b[2J" in after, "resize: the whole frame is repainted")
    moves = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", after)]
    check(moves and all(r <= 20 and c <= 60 for r, c in moves), "resize: no cursor move outside 60 x 20")
    s.send(b"\x1b")
    check(s.wait_exit() == 0, "after resize: Escape still ends with 0")
    check_given_back(s, "after resize")
s.close()

# A terminal that answers: the cursor shape it reports is the one put back, and a key typed
# with the answer still counts. One that answers only the device attributes gets the terminfo
# entry's reset.
for answer, reset in CURSOR_SHAPE_ANSWERS:
    shape_checks = Checks()
    cursor_shape_run(EXE, answer, reset, shape_checks, BEFORE)
    for failure in shape_checks.failures:
        check(False, failure)

# Inside tmux, which answers only the device attributes: an Escape typed while the answer comes
# still ends the quiz, and nothing of the answer reaches the shell after it.
tmux = shutil.which("tmux")
check(tmux is not None, "tmux is installed (package tmux)")
if tmux:
    directory, copy = copy_executable(EXE)
    inside = InMultiplexer("tmux", ["sh", "-c", "%s; echo \"rc=$?\"; exec cat" % copy])
    s = inside.term
    s.wait_for(lambda t: "Zarnip" in t.text(1), timeout=10, what="the title bar inside tmux")
    s.send(b"\x1b")
    s.wait_for(lambda t: "rc=" in "".join(t.text(r) for r in range(1, 26)), timeout=10,
               what="the quiz ended inside tmux")
    shown = "".join(t + "\n" for t in (s.text(r) for r in range(1, 26)))
    check("rc=0" in shown, "inside tmux: the Escape typed at start ends the quiz")
    check(re.search(r"\$r|\?\d+;|\^\[", shown) is None, "inside tmux: no answer shown to the shell")
    inside.close()
    shutil.rmtree(directory, ignore_errors=True)

# Too small a terminal: it waits in raw mode for room; Escape leaves with 0, given back.
s = session({"TERM": "xterm-256color"}, columns=79, rows=25)
s.wait_for(lambda term: "Press Escape to leave." in term.text(8), what="the message")
check(b"at least 80 x 25" in s.output, "79 x 25: says why")
check_running_raw(s, "79 x 25")
s.send(b"\x1b")
check(s.wait_exit() == 0, "79 x 25: exit code 0")
check_given_back(s, "79 x 25")
s.close()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
