#!/usr/bin/env python3
"""The terminal is given back as it was on every way out, and frames stay inside the terminal.

Starts the program in a pseudo-terminal of its own, reads the screen back with pyte, and checks
after each way out (Escape, SIGTERM, SIGINT, SIGHUP, a crash signal) that the terminal settings
are exactly what they were, the cursor is shown with its default shape and attributes are reset.
Also: raw mode while running, key sequences never end the quiz as an Escape, no alternate screen and no terminal queries, a resize to a smaller
terminal draws nothing outside it, and an idle quiz makes no output.
"""
import fcntl
import os
import re
import select
import signal
import struct
import sys
import termios
import time

import pyte

EXE = sys.argv[1]


class Session:
    def __init__(self, env_extra, columns=80, rows=25):
        self.master, slave = os.openpty()
        self.set_size(columns, rows)
        self.before = termios.tcgetattr(slave)
        # The caller's environment, less its colour wishes and its locale: glyphs go as UTF-8.
        env = {k: v for k, v in os.environ.items()
               if k not in ("COLORTERM", "NO_COLOR", "LC_ALL", "LC_CTYPE")}
        env["LANG"] = "C.UTF-8"
        env.update(env_extra)
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(self.master)
            os.execve(EXE, [EXE], env)
        self.slave = slave  # kept open to read the settings back after the program ends
        self.output = b""
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.status = None

    def set_size(self, columns, rows):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            self.output += data
            self.stream.feed(data)

    def wait_exit(self, seconds=5.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pump(0.1)
                self.status = status
                return status
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the program did not end")

    def settings(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def check_given_back(s, how):
    check(s.settings() == s.before, f"{how}: terminal settings restored")
    check(not s.screen.cursor.hidden, f"{how}: cursor shown")
    tail = s.output[-200:]
    check(b"\x1b[0 q" in tail, f"{how}: default cursor shape put back")
    check(b"\x1b[0m" in tail, f"{how}: attributes reset")


def check_running_raw(s, how):
    lflag = s.settings()[3]
    check(not lflag & (termios.ECHO | termios.ICANON | termios.ISIG), f"{how}: raw mode while running")


def check_no_queries(s, how):
    out = s.output
    check(b"\x1b[?1049h" not in out and b"\x1b[?47h" not in out, f"{how}: no alternate screen")
    for query in (rb"\x1b\[\d*n", rb"\x1b\[>?\d*c", rb"\x1b\]", rb"\x1bP", rb"\x1b\[\?\d+\$p"):
        check(re.search(query, out) is None, f"{how}: no terminal query {query!r}")


def exit_code(status):
    return os.waitstatus_to_exitcode(status)


# Escape ends the quiz with code 0 and the exit screen; the prompt resumes at row 14.
for env in ({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, {"TERM": "xterm-256color"},
            {"TERM": "xterm"}, {"TERM": "xterm", "NO_COLOR": "1"}, {"TERM": "dumb"}):
    how = f"Escape under {env}"
    s = Session(env)
    s.pump(1.5)
    check_running_raw(s, how)
    os.write(s.master, b"\x1b")
    status = s.wait_exit()
    check(exit_code(status) == 0, f"{how}: exit code 0 (got {exit_code(status)})")
    check((s.screen.cursor.y, s.screen.cursor.x) == (13, 0), f"{how}: cursor at row 14, column 1")
    check_given_back(s, how)
    check_no_queries(s, how)
    if "NO_COLOR" in env or env["TERM"] == "dumb":
        check(re.search(rb"\x1b\[[0-9;]*(3[0-9]|4[0-9]|9[0-7]|38;|48;)[0-9;]*m", s.output) is None,
              f"{how}: no colour in a monochrome terminal")
    s.close()

# Signals from outside run the exit path and end with 128 + the signal number.
for signo in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    how = f"signal {signo.name}"
    s = Session({"TERM": "xterm-256color"})
    s.pump(1.5)
    os.kill(s.pid, signo)
    status = s.wait_exit()
    check(exit_code(status) == 128 + signo, f"{how}: exit code {128 + signo} (got {exit_code(status)})")
    check((s.screen.cursor.y, s.screen.cursor.x) == (13, 0), f"{how}: cursor at row 14, column 1")
    check_given_back(s, how)
    s.close()

# A crash signal still gives the terminal back before the default action.
s = Session({"TERM": "xterm-256color"})
s.pump(1.5)
os.kill(s.pid, signal.SIGSEGV)
status = s.wait_exit()
check(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGSEGV, "SIGSEGV: ends by the signal")
check_given_back(s, "SIGSEGV")
s.close()

# Ctrl+C and Ctrl+Z are ordinary keys in raw mode: the program goes on.
s = Session({"TERM": "xterm-256color"})
s.pump(1.5)
os.write(s.master, b"\x03\x1a\x1c")
s.pump(0.5)
check(os.waitpid(s.pid, os.WNOHANG) == (0, 0), "Ctrl+C, Ctrl+Z, Ctrl+\\: still running")
# Cursor and function keys, whole or split across writes, never leak an Escape that would end it.
for keys in (b"\x1b[A", b"\x1bOP", b"\x1b[1;5C", b"\x1b[24~", b"\x1b[[A", b"\x1b[99~"):
    os.write(s.master, keys)
    s.pump(0.1)
    for split in (1, 2):  # the Escape waits 50 ms for the rest
        os.write(s.master, keys[:split])
        s.pump(0.02)
        os.write(s.master, keys[split:])
        s.pump(0.1)
running = os.waitpid(s.pid, os.WNOHANG) == (0, 0)
check(running, "escape sequences: still running")
if running:
    # An idle quiz sends nothing at all (no blinking cells on the quiz screen).
    s.pump(0.5)
    before = len(s.output)
    s.pump(1.0)
    check(len(s.output) == before, f"idle: no output ({len(s.output) - before} bytes in 1 s)")
    # A smaller terminal shows the clipped top-left part; nothing is drawn outside it.
    s.set_size(60, 20)
    os.kill(s.pid, signal.SIGWINCH)  # the kernel sends it too; twice does no harm
    mark = len(s.output)
    s.pump(0.5)
    after = s.output[mark:]
    check(b"\x1b[2J" in after, "resize: the whole frame is repainted")
    moves = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", after)]
    check(moves and all(r <= 20 and c <= 60 for r, c in moves), "resize: no cursor move outside 60 x 20")
    os.write(s.master, b"\x1b")
    status = s.wait_exit()
    check(exit_code(status) == 0, "after resize: Escape still ends with 0")
    check_given_back(s, "after resize")
s.close()

# Too small a terminal: one line, exit code 0, nothing changed.
s = Session({"TERM": "xterm-256color"}, columns=79, rows=25)
status = s.wait_exit()
check(exit_code(status) == 0, "79 x 25: exit code 0")
check(b"at least 80 x 25" in s.output, "79 x 25: says why")
check(b"\x1b" not in s.output, "79 x 25: no escape sequences")
check(s.settings() == s.before, "79 x 25: settings untouched")
s.close()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
