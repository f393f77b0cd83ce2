"""Runs the program in a pseudo-terminal and reads its screen back cell by cell.

A test starts the program with ZarnipTerm(path), feeds keys with send(), waits for what it
expects with wait_for()/wait_text(), and reads cells with cell()/text(). Every run works on a
copy of the executable in a fresh temporary directory (the configuration screen rewrites the
file it runs from), so runs never touch the build or each other.

    with ZarnipTerm(exe) as t:
        t.wait_text("Escape to Exit", row=1)
        t.send(ESC)
        assert t.wait_exit() == 0
"""

import errno
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

import pyte

# Keys as the terminal sends them.
ESC = b"\x1b"
ENTER = b"\r"
UP, DOWN, RIGHT, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"
HOME, END = b"\x1b[H", b"\x1b[F"
PGUP, PGDN, INS, DEL = b"\x1b[5~", b"\x1b[6~", b"\x1b[2~", b"\x1b[3~"
F1, F2, F3, F4 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1bOS"
F5, F10, F12 = b"\x1b[15~", b"\x1b[21~", b"\x1b[24~"

# The sixteen console colours as the terminal shows them in true colour (VGA).
VGA_RGB = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLOUR_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
                "dark grey", "light blue", "light green", "light cyan", "light red",
                "light magenta", "yellow", "white"]
# pyte's names for SGR 30-37/40-47 (and 90-97, marked bold), in console order.
_ANSI_NAMES = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5,
               "brown": 6, "white": 7}


def console_colour(value, bright=False, background=False):
    """The console colour number 0..15 of a pyte colour: a hex "rrggbb" (true colour or a
    256-colour index, nearest VGA colour), an SGR name, or "default"."""
    if value == "default":
        return 0 if background else 7
    if value in _ANSI_NAMES:
        return _ANSI_NAMES[value] + (8 if bright and not background else 0)
    rgb = tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))
    return min(range(16), key=lambda n: sum((a - b) ** 2 for a, b in zip(rgb, VGA_RGB[n])))


class Cell:
    """One screen cell: its character and its console colours."""

    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg

    def __repr__(self):
        return "Cell(%r, fg=%d %s, bg=%d %s)" % (self.char, self.fg, COLOUR_NAMES[self.fg],
                                                 self.bg, COLOUR_NAMES[self.bg])


class TestFailure(AssertionError):
    pass


def clean_env(overrides=None, no_color=False):
    """The environment of a run: a colour terminal unless no_color; None in overrides removes."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "TERM": "xterm-256color", "COLORTERM": "truecolor"}
    # A sanitizer build's options (the crash tests leave crash signals to the program).
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    if no_color:
        env["NO_COLOR"] = "1"
    for key, value in (overrides or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def default_signals():
    """In a child about to become the program: every signal at its default action and none
    blocked, whatever the test runner left ignored or blocked."""
    for signo in signal.valid_signals():
        if signo not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(signo, signal.SIG_DFL)
            except (OSError, ValueError):
                pass  # numbers the C library keeps for itself
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


def terminating_signals():
    """The signals whose default action ends a process, found by sending each one to a plain
    process at default actions; SIGKILL, which no program can catch, left out."""
    found = []
    for signo in sorted(signal.valid_signals()):
        if signo in (signal.SIGKILL, signal.SIGSTOP):
            continue
        child = subprocess.Popen(["sleep", "10"], preexec_fn=default_signals)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:  # until it runs sleep, not this program's handlers
            try:
                with open("/proc/%d/comm" % child.pid) as comm:
                    if comm.read().strip() == "sleep":
                        break
            except OSError:
                break
            time.sleep(0.002)
        os.kill(child.pid, signo)
        status = 0
        deadline = time.monotonic() + 0.3
        while time.monotonic() < deadline:
            pid, status = os.waitpid(child.pid, os.WNOHANG | os.WUNTRACED)
            if pid:
                break
            time.sleep(0.005)
        else:
            pid = 0
        if pid and os.WIFSIGNALED(status) and os.WTERMSIG(status) == signo:
            found.append(signo)
            child.returncode = -signo
        else:  # ignored, stopped or continued: not one of them
            os.kill(child.pid, signal.SIGKILL)
            child.wait()
    return found


# What the program asks the terminal at start: its cursor style, then its device attributes.
CURSOR_SHAPE_QUERY = b"\x1bP$q q\x1b\\\x1b[c"


# What gives a terminal back its look when it did not say its cursor's shape: default
# attributes and the cursor shown, the shape left as it was.
GIVEN_BACK = b"\x1b[0m\x1b[?25h"
# Any cursor shape set (DECSCUSR).
SHAPE_SET = re.compile(rb"\x1b\[\d* q")


def children(pid):
    """The pids of a process's children (none once it has ended)."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(child) for child in f.read().split()]
    except OSError:
        return []


def fresh_settings():
    """The settings of a new pseudo-terminal: what the program found and must give back."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(slave)
    finally:
        os.close(master)
        os.close(slave)


def copy_executable(path):
    """Copies the executable into a new temporary directory; returns (dir, copy)."""
    directory = tempfile.mkdtemp(prefix="zarnip-e2e-")
    copy = os.path.join(directory, "zarnip")
    shutil.copy2(path, copy)
    return directory, copy


class InMultiplexer:
    """command inside tmux or GNU screen (multiplexer), in a pty of its own: a ZarnipTerm whose
    program is the multiplexer's client. The server has its sockets in a fresh temporary
    directory, no status line (the pane keeps the terminal's 25 rows) and /bin/sh for a shell
    (the user's own may be nologin). Leaving ends the server, and with it what runs inside: a
    killed client alone would leave both running.

        with InMultiplexer("tmux", [copy], env) as t: ...
    """

    SESSION = "zarnip-e2e"

    def __init__(self, multiplexer, command, env=None):
        self.path = shutil.which(multiplexer)
        self.multiplexer = multiplexer
        self.directory = tempfile.mkdtemp(prefix="zarnip-e2e-")
        sockets = os.path.join(self.directory, "sockets")
        os.mkdir(sockets, 0o700)
        self.env = {"HOME": self.directory, "SCREENDIR": sockets, "TMUX_TMPDIR": sockets,
                    "SHELL": "/bin/sh", **(env or {})}
        if multiplexer == "screen":
            rc = os.path.join(self.directory, "screenrc")
            with open(rc, "w") as f:
                f.write("startup_message off\n")
            args = ("-c", rc, "-S", self.SESSION, *command)
        else:
            args = ("-f", "/dev/null", "start-server", ";", "set", "-g", "status", "off", ";",
                    "new-session", "-s", self.SESSION, *command)
        self.term = ZarnipTerm(self.path, copy=False, args=args, env=self.env)

    def __enter__(self):
        return self.term

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.term.close()
        quit = ("kill-server",) if self.multiplexer == "tmux" else ("-S", self.SESSION, "-X", "quit")
        subprocess.run([self.path, *quit], env=clean_env(self.env), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10,
                       check=False)
        shutil.rmtree(self.directory, ignore_errors=True)


class ZarnipTerm:
    """The program running in a pty of the given size, its output fed into a pyte screen."""

    def __init__(self, exe, cols=80, rows=25, env=None, no_color=False, stdin_null=False,
                 copy=True, args=(), before_exec=None):
        self.cols, self.rows = cols, rows
        self.directory = None
        if copy:
            self.directory, self.exe = copy_executable(exe)
        else:
            self.exe = exe
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()  # everything the program wrote
        self.exit_code = None
        self.eof = False
        env = clean_env(env, no_color)
        pid, fd = pty.fork()
        if pid == 0:  # the child: size the terminal, then become the program
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                default_signals()
                if stdin_null:
                    null = os.open(os.devnull, os.O_RDONLY)
                    os.dup2(null, 0)
                if before_exec:  # e.g. become another user
                    before_exec()
                os.execve(self.exe, [self.exe, *args], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    # -- lifetime --------------------------------------------------------------------------
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends the program if it still runs and removes the temporary copy."""
        if self.exit_code is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                _, status = os.waitpid(self.pid, 0)
                self.exit_code = os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                pass
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        if self.directory:
            shutil.rmtree(self.directory, ignore_errors=True)
            self.directory = None

    # -- input and output ------------------------------------------------------------------
    def send(self, keys):
        """Types bytes (or a str, sent as UTF-8)."""
        if isinstance(keys, str):
            keys = keys.encode()
        while keys:
            try:
                n = os.write(self.fd, keys)
            except OSError as e:
                if e.errno == errno.EINTR:
                    continue
                raise
            keys = keys[n:]

    def pump(self, timeout=0.0):
        """Feeds what the program wrote into the screen, waiting up to timeout seconds for the
        first bytes; returns whether anything arrived."""
        got = False
        while not self.eof:
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError as e:
                if e.errno == errno.EINTR:
                    continue
                if e.errno != errno.EIO:  # EIO: the program has closed the terminal
                    raise
                data = b""
            if not data:
                self.eof = True
                break
            self.output += data
            self.stream.feed(data)
            got = True
            timeout = 0.0
        return got

    def drain(self, seconds):
        """Feeds the screen whatever the program writes for the next `seconds`."""
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0 and self.pump(left):
            pass
        if (left := end - time.monotonic()) > 0:
            time.sleep(left)

    def _check_exit(self):
        if self.exit_code is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)
        return self.exit_code

    def running(self):
        return self._check_exit() is None

    def quiz_pid(self):
        """The process that plays the quiz: the child of the program's guard, once the guard
        has started it (the pid the shell knows is the guard's)."""
        return next(iter(children(self.pid)), self.pid)

    # -- waiting ---------------------------------------------------------------------------
    def wait_for(self, predicate, timeout=10.0, what="the expected screen"):
        """Pumps output until predicate(self) holds; fails with a screen dump after timeout."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0)
            if predicate(self):
                return
            if self.eof or self._check_exit() is not None:
                self.pump(0)
                # The terminal closes a moment before the process can be reaped; a predicate
                # that asks whether the program is still running must see it gone.
                while self._check_exit() is None and time.monotonic() < deadline:
                    time.sleep(0.01)
                if predicate(self):
                    return
                self.fail("the program ended (exit %r) before %s" % (self.exit_code, what))
            left = deadline - time.monotonic()
            if left <= 0:
                self.fail("timed out after %.1f s waiting for %s" % (timeout, what))
            self.pump(min(left, 0.05))

    def wait_text(self, text, row=None, col=None, timeout=10.0):
        """Waits until text shows: anywhere, on a row, or at (col, row)."""
        def shown(t):
            if row is None:
                return any(text in t.row_text(r) for r in range(1, t.rows + 1))
            line = t.row_text(row)
            return line.find(text) == col - 1 if col else text in line
        where = "" if row is None else " on row %d" % row if col is None else " at (%d,%d)" % (col, row)
        self.wait_for(shown, timeout, "%r%s" % (text, where))

    def settle(self, quiet=0.2, timeout=10.0):
        """Waits until the program has written nothing for `quiet` seconds: it waits for a key."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.pump(quiet):
                return
        self.fail("the output never settled within %.1f s" % timeout)

    def wait_exit(self, timeout=10.0):
        """Waits for the program to end, draining its output; returns the exit code (negative:
        killed by that signal)."""
        deadline = time.monotonic() + timeout
        while self._check_exit() is None:
            if time.monotonic() > deadline:
                self.fail("the program did not end within %.1f s" % timeout)
            if not self.pump(0.02) and self.eof:
                time.sleep(0.01)  # output closed, the process is going away
        while self.pump(0):
            pass
        return self.exit_code

    def wait_exit_at(self, timeout=10.0):
        """Waits for the program to end, feeding its output meanwhile; gives the monotonic
        time it ended, to the millisecond (its pidfd, not a poll); now, if it was seen to end
        already."""
        if self.exit_code is not None:
            self.wait_exit()
            return time.monotonic()
        pidfd = os.pidfd_open(self.pid)
        try:
            deadline = time.monotonic() + timeout
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    self.fail("the program did not end within %.1f s" % timeout)
                fds = [pidfd] if self.eof else [pidfd, self.fd]
                ready, _, _ = select.select(fds, [], [], left)
                if pidfd in ready:
                    ended = time.monotonic()
                    self.wait_exit()
                    return ended
                self.pump(0)
        finally:
            os.close(pidfd)

    def slave_path(self):
        """The path of the program's side of the terminal, while it runs."""
        return os.readlink("/proc/%d/fd/0" % self.pid)

    def signal(self, sig):
        os.kill(self.pid, sig)

    def set_size(self, cols, rows):
        """Resizes the terminal (the kernel tells the program with SIGWINCH)."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def settings(self):
        """The terminal's settings (the master reads those of the program's side)."""
        return termios.tcgetattr(self.fd)

    # -- reading the screen ----------------------------------------------------------------
    def cell(self, col, row):
        """The cell at 1-based (col, row). The terminal's default colours read as 7 on 0, so in
        the monochrome tier (NO_COLOR) every foreground is 7 and a reversed cell is 0 on 7."""
        ch = self.screen.buffer[row - 1][col - 1]
        fg = console_colour(ch.fg, bright=ch.bold)
        bg = console_colour(ch.bg, background=True)
        if ch.reverse:  # the monochrome tier shows a coloured ground as reverse video
            fg, bg = bg, fg
        return Cell(ch.data, fg, bg)

    def text(self, row, col_from=1, col_to=None):
        """The characters of row from col_from to col_to (1-based, inclusive)."""
        col_to = self.cols if col_to is None else col_to
        line = self.screen.buffer[row - 1]
        return "".join(line[c].data for c in range(col_from - 1, col_to))

    def row_text(self, row):
        return self.text(row)

    def cursor(self):
        """The cursor's 1-based (col, row)."""
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def cursor_hidden(self):
        return self.screen.cursor.hidden

    def dump(self):
        """The screen as text, with row numbers and the cursor position."""
        lines = ["    " + "".join(str(c % 10) for c in range(1, self.cols + 1))]
        for r in range(1, self.rows + 1):
            lines.append("%3d|%s|" % (r, self.row_text(r)))
        col, row = self.cursor()
        lines.append("cursor (%d,%d)%s, exit %r" % (col, row, " hidden" if self.cursor_hidden()
                                                   else "", self.exit_code))
        return "\n".join(lines)

    def fail(self, message):
        raise TestFailure(message + "\n" + self.dump())


class Recorder:
    """Stands between the pty reader and the screen emulator, keeping every chunk read with its
    time; on_chunk(time) is called after each."""

    def __init__(self, term):
        self.inner = term.stream
        self.chunks = []  # (monotonic seconds, bytes)
        self.on_chunk = None
        term.stream = self

    def feed(self, data):
        now = time.monotonic()
        self.inner.feed(data)
        self.chunks.append((now, bytes(data)))
        if self.on_chunk:
            self.on_chunk(now)

    def since(self, t0):
        """(time, size in bytes) of each chunk from t0 on."""
        return [(t, len(data)) for t, data in self.chunks if t >= t0]
