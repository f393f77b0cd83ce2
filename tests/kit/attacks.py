"""Runs from outside that the end-to-end tests make once and scripts/measure-attacks.py many
times: a signal, a stalled terminal and a signal (also one the program cannot open again, as
after su), terminal reports typed into the quiz, a paste of S, the quiz inside a terminal
multiplexer, a terminal that answers the cursor-shape question, quizzes on one file saving in
turn. Each run adds what went wrong to a Checks."""

import ctypes
import errno
import fcntl
import os
import select
import shutil
import signal
import struct
import tempfile
import termios
import time

from kit.install import build_of, trailer_size
from kit.quiz import wait_for_question
from kit.term import (CURSOR_SHAPE_QUERY, ESC, GIVEN_BACK, SHAPE_SET, InMultiplexer, ZarnipTerm,
                      copy_executable)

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
    checks.true(GIVEN_BACK in t.output[-200:], "%s: attributes and cursor given back" % how)
    # The terminal (pyte) does not say its cursor's shape: the shape is never changed.
    checks.true(SHAPE_SET.search(t.output) is None, "%s: cursor shape left alone" % how)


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
        t.set_size(columns, t.rows)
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
    t.set_size(t.cols + 2, t.rows)
    return True


def stalled_run(exe, signo, checks, before, copy=True, before_exec=None, started=None):
    """One run: the terminal stops reading until the program's frame write waits, then signo.
    Gives the seconds from the signal to the end. started(t, how), if given, runs once the
    program has drawn (e.g. to check how it holds its terminal)."""
    how = "stalled terminal, %s" % signal_name(signo)
    with ZarnipTerm(exe, copy=copy, before_exec=before_exec) as t:
        wait_drawn(t)
        t.settle(quiet=0.2)
        if started:
            started(t, how)
        probe = os.open(slave_path(t), os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            if not checks.true(fill_terminal(t, probe), "%s: the terminal's buffer filled" % how):
                return None
            time.sleep(0.3)  # the program is now waiting to write the rest of a frame
            pidfd = os.pidfd_open(t.pid)
            start = time.monotonic()
            t.signal(signo)
            # Without reading: the terminal stays stalled.
            ended = select.select([pidfd], [], [], 10)[0]
            elapsed = time.monotonic() - start
            os.close(pidfd)
            if not ended:
                return elapsed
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
                   b"\x1bP1$r0m\x1b\\", b"\x1b_Ga=1\x1b\\", click, b"\x1b[<0;51;1M",
                   b"\x901$r2 q\x9c", b"\xc2\x9d11;rgb:0/0/0\xc2\x9c", b"\x9b?62;22c"]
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


class FileWrites:
    """Counts, by inotify, the times a file in a directory is replaced (renamed onto) or closed
    after writing: every rewrite of the file, however the writer goes about it."""

    IN_CLOSE_WRITE, IN_MOVED_TO = 0x08, 0x80

    def __init__(self, directory, name):
        libc = ctypes.CDLL(None, use_errno=True)
        self.name = name.encode()
        self.replaced = self.closed = 0
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, directory.encode(),
                                                 self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify on %s" % directory)

    def read(self):
        """Takes in the events so far; returns the rewrites: the renames onto the name (a writer
        that replaces the file may close its copy after the rename, under the name), or else the
        closes after writing (a writer that writes in place)."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.replaced or self.closed
            at = 0
            while at + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0")
                at += 16 + length
                if name == self.name:
                    self.replaced += bool(mask & self.IN_MOVED_TO)
                    self.closed += bool(mask & self.IN_CLOSE_WRITE)

    def close(self):
        os.close(self.fd)


def paste_run(exe, checks, count=1 << 20, limit=60.0):
    """One run: count S keys pasted into the waiting quiz as fast as the terminal takes them,
    then, once the program has taken the paste (its output quiet for 0.3 s: keys that come while
    it still takes them are typed ahead of the configuration screen and dropped), Escape twice,
    a tenth of a second apart (the first answers the configuration screen, the second ends the
    quiz). Gives (rewrites of the program file, seconds from the first Escape to the end, or
    None when it did not end within `limit` seconds of the paste's start). The program's output
    meanwhile is read and dropped unseen, as a fast terminal would take it."""
    with ZarnipTerm(exe) as t:
        wait_for_question(t)
        writes = FileWrites(t.directory, os.path.basename(t.exe))
        flags = fcntl.fcntl(t.fd, fcntl.F_GETFL)
        fcntl.fcntl(t.fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        try:
            def take_output():
                """Reads what the program wrote; says whether there was any."""
                taken = False
                try:
                    while os.read(t.fd, 1 << 16):
                        taken = True
                except (BlockingIOError, OSError):  # EIO: the program has closed the terminal
                    pass
                return taken
            paste = b"S" * count
            start = time.monotonic()
            sent = 0
            while sent < len(paste) and time.monotonic() - start < limit:
                take_output()
                try:
                    sent += os.write(t.fd, paste[sent:sent + 4096])
                except BlockingIOError:
                    select.select([t.fd], [t.fd], [], 0.05)
            checks.true(sent == len(paste), "the paste took %.1f s and more" % limit)
            quiet_since = time.monotonic()
            while time.monotonic() - quiet_since < 0.3 and time.monotonic() - start < limit:
                if take_output():
                    quiet_since = time.monotonic()
                select.select([t.fd], [], [], 0.05)
            def press_escape():
                while True:
                    try:
                        os.write(t.fd, ESC)
                        return
                    except BlockingIOError:
                        take_output()
            press_escape()
            escaped = time.monotonic()
            while time.monotonic() - escaped < 0.1:
                take_output()
                select.select([t.fd], [], [], 0.005)
            press_escape()
            while t.running() and time.monotonic() - start < limit:
                take_output()
                select.select([t.fd], [], [], 0.005)
            ended = time.monotonic() - escaped if not t.running() else None
            checks.true(ended is not None, "still running %.1f s after the paste began" % limit)
            if ended is not None:
                checks.equal(t.exit_code, 0, "the exit code after the paste and Escape")
            return writes.read(), ended
        finally:
            fcntl.fcntl(t.fd, fcntl.F_SETFL, flags)
            writes.close()


NOBODY = 65534


def unreopenable_stalled_run(exe, signo, checks, before):
    """stalled_run as after su: /proc/self/fd/1 cannot be opened again, so the program writes
    to the shell's own descriptor, which blocks. As root the program runs as nobody on root's
    terminal; as another user on a terminal whose mode lets nobody open it until it has
    started. Also checks that the program holds only the shell's descriptors, still blocking.
    Gives the seconds from the signal to the end."""
    directory, copy = copy_executable(exe)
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
        fds = "/proc/%d/fd" % t.quiz_pid()
        terminal = slave_path(t)
        on_terminal = [fd for fd in os.listdir(fds) if os.readlink(os.path.join(fds, fd)) == terminal]
        checks.equal(sorted(on_terminal), ["0", "1", "2"], "%s: the terminal not opened again" % how)
        with open("/proc/%d/fdinfo/1" % t.quiz_pid()) as f:
            flags = int(next(line for line in f if line.startswith("flags:")).split()[1], 8)
        checks.true(not flags & os.O_NONBLOCK, "%s: the shell's descriptor still blocks" % how)

    try:
        if root:
            os.chown(directory, NOBODY, NOBODY)
            os.chown(copy, NOBODY, NOBODY)
        return stalled_run(copy, signo, checks, before, copy=False, before_exec=cannot_reopen,
                           started=holds_only_the_shells_descriptor)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def _first_question(t):
    t.wait_for(lambda term: term.text(21, 10, 12) == "1  ", timeout=10, what="the first question")
    t.settle(quiet=0.3)


def _card_and_ground(t):
    """(fg, bg) of every cell of the card (rows 1-17) and the background of the question area:
    what does not depend on the question drawn."""
    card = [(t.cell(c, r).fg, t.cell(c, r).bg) for r in range(1, 18) for c in range(1, 81)]
    ground = [t.cell(c, r).bg for r in range(18, 26) for c in range(1, 81)]
    return card + ground


def multiplexer_colours_run(exe, multiplexer, checks):
    """The quiz inside GNU screen ("screen") or tmux, under a terminal that says truecolor,
    against a plain terminal's: gives how many of the cells compared show other colours."""
    path = shutil.which(multiplexer)
    if not checks.true(path is not None, "%s is installed (package %s)" % (multiplexer, multiplexer)):
        return None
    with ZarnipTerm(exe) as t:
        _first_question(t)
        want = _card_and_ground(t)
    directory, copy = copy_executable(exe)
    try:
        with InMultiplexer(multiplexer, [copy], {"COLORTERM": "truecolor"}) as t:
            _first_question(t)
            wrong = sum(a != b for a, b in zip(_card_and_ground(t), want))
            checks.equal(wrong, 0, "cells in other colours inside %s, of %d" % (multiplexer, len(want)))
            return wrong
    finally:
        shutil.rmtree(directory, ignore_errors=True)


# What terminals answer to the cursor-shape question, and what puts their shape back: a steady
# underline (4) and a steady bar (6) reported, then the device attributes; or only the device
# attributes (the shape is then left alone: nothing to put back).
DEVICE_ATTRIBUTES = b"\x1b[?64;1;2;22c"
CURSOR_SHAPE_ANSWERS = ((b"\x1bP1$r4 q\x1b\\" + DEVICE_ATTRIBUTES, b"\x1b[4 q"),
                        (b"\x1bP0$r6 q\x1b\\" + DEVICE_ATTRIBUTES, b"\x1b[6 q"),
                        (DEVICE_ATTRIBUTES, b""))


def _asked(t):
    t.wait_for(lambda term: CURSOR_SHAPE_QUERY in term.output, timeout=10,
               what="the cursor shape asked")
    return time.monotonic()


def cursor_shape_run(exe, answer, reset, checks, before):
    """A terminal that answers the cursor-shape question with answer, and Escape typed at once
    after it: the Escape ends the quiz and the shape goes back as reset; the console's
    underline is set meanwhile only when a shape was reported."""
    how = "the terminal answers %r" % answer
    with ZarnipTerm(exe, env={"COLORTERM": None, "TERM": "xterm-256color"}) as t:
        _asked(t)
        t.drain(1.0)
        t.send(answer + ESC)
        checks.equal(t.wait_exit(), 0, "%s: the Escape typed with the answer ends the quiz" % how)
        checks.true(t.output.endswith(b"\x1b[0m" + reset + b"\x1b[?25h"),
                    "%s: shape put back as %r" % (how, reset))
        shapes = SHAPE_SET.findall(t.output)
        checks.equal(shapes, [b"\x1b[3 q", reset] if reset else [],
                     "%s: the shapes set, the underline only with a reported one" % how)
        checks.equal(t.settings(), before, "%s: terminal settings restored" % how)


def left_for_the_shell(t, slave):
    """After the program ended: what the terminal echoed since, and the bytes its input still
    holds (read through slave, a descriptor of the test's own on the program's side)."""
    t.drain(0.3)
    shown = b"\x1b[?25h"  # the last bytes the program writes
    echoed = t.output[t.output.rfind(shown) + len(shown):]
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~(termios.ICANON | termios.ECHO)  # a line not ended is read too
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    try:
        pending = os.read(slave, 4096)
    except BlockingIOError:
        pending = b""
    return bytes(echoed), pending


def late_answer_run(exe, checks, late=0.15, gap=0.03):
    """Escape typed at once, then the answers arriving `late` seconds after the question, in two
    pieces `gap` apart: no byte of them is left for the shell, none echoed. Gives the seconds
    from the Escape to the end."""
    with ZarnipTerm(exe, env={"COLORTERM": None, "TERM": "xterm-256color"}) as t:
        asked = _asked(t)
        slave = os.open(t.slave_path(), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            t.send(ESC)
            escaped = time.monotonic()
            answer = CURSOR_SHAPE_ANSWERS[0][0]
            for piece, at in ((answer[:8], asked + late), (answer[8:], asked + late + gap)):
                t.drain(max(0, at - time.monotonic()))
                if t.running():
                    t.send(piece)
            ended = t.wait_exit_at()
            checks.equal(t.exit_code, 0, "the Escape ends the quiz")
            echoed, pending = left_for_the_shell(t, slave)
            checks.equal(echoed, b"", "echoed after the end")
            checks.equal(pending, b"", "left for the shell")
            return ended - escaped
        finally:
            os.close(slave)


def silent_escape_run(exe, checks):
    """A terminal that answers nothing: once the quiz has drawn its question, Escape. Gives the
    seconds from the Escape to the end; checks the shape was never changed."""
    with ZarnipTerm(exe, env={"COLORTERM": None, "TERM": "xterm-256color"}) as t:
        wait_for_question(t, timeout=10, quiet=0.3)
        t.send(ESC)
        escaped = time.monotonic()
        ended = t.wait_exit_at()
        checks.equal(t.exit_code, 0, "exit code")
        checks.true(SHAPE_SET.search(t.output) is None, "the cursor shape left alone")
        return ended - escaped


def multiplexer_shape_run(exe, multiplexer, checks):
    """The quiz inside tmux or GNU screen (which say nothing of the cursor's shape), Escape:
    the outer terminal never gets a cursor shape set. Gives the shapes it got."""
    directory, copy = copy_executable(exe)
    try:
        inner = ["env", "TERM=tmux-256color"] if multiplexer == "tmux" else []
        command = inner + ["sh", "-c", "%s; echo \"rc=$?\"; exec cat" % copy]
        with InMultiplexer(multiplexer, command) as t:
            t.wait_for(lambda s: "Zarnip" in s.text(1), timeout=10, what="the title bar")
            t.drain(0.3)
            t.send(ESC)
            t.wait_for(lambda s: "rc=" in "".join(s.text(r) for r in range(1, 26)), timeout=10,
                       what="the quiz ended")
            t.drain(0.3)
            shapes = SHAPE_SET.findall(t.output)
            checks.equal(shapes, [], "the outer terminal's cursor shapes set")
            return len(shapes)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def terminfo_entry(term="xterm-256color"):
    """The compiled terminfo entry of term: its path and bytes."""
    for top in ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"):
        path = os.path.join(top, term[0], term)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return path, f.read()
    raise AssertionError("no terminfo entry for " + term)


def mutated_terminfo_run(exe, checks, rng, flips=8):
    """The quiz under a terminfo entry with `flips` random bytes changed: it draws its first
    frame or ends by itself, never by a signal. Gives whether it drew."""
    _, entry = terminfo_entry()
    directory = tempfile.mkdtemp(prefix="zarnip-terminfo-")
    try:
        mutated = bytearray(entry)
        for _ in range(flips):
            mutated[rng.randrange(len(mutated))] = rng.randrange(256)
        os.mkdir(os.path.join(directory, "x"))
        with open(os.path.join(directory, "x", "xterm-256color"), "wb") as f:
            f.write(mutated)
        env = {"TERMINFO": directory, "TERMINFO_DIRS": None, "TERM": "xterm-256color"}
        with ZarnipTerm(exe, env=env) as t:
            deadline = time.monotonic() + 10
            while t.running() and "Zarnip" not in t.text(1) and time.monotonic() < deadline:
                t.pump(0.02)
            drew = "Zarnip" in t.text(1)
            if t.running():
                t.send(ESC)
            code = t.wait_exit()
            checks.true(code is not None and code >= 0,
                        "ended by signal %s under a mutated entry" % (-code if code else code))
            checks.true(b"Sanitizer" not in t.output, "a sanitizer's report under a mutated entry")
            return drew
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def save_colour(t, answer):
    """S and answer in a running quiz: whether the choice was taken (no message A); the quiz is
    back at its question, or ended after message A and a key."""
    t.send("S")
    t.wait_text("Color? Y/N", row=14, col=30)
    t.send(answer)
    t.wait_for(lambda s: "KELVO" not in s.row_text(12) or "Could not find" in s.text(1),
               what="the quiz screen back or message A")
    if "Could not find" in t.text(1):
        t.send("x")
        t.wait_exit()
        return False
    return True


def sibling_saves_run(exe, checks, quizzes=2, apart=0.1):
    """`quizzes` quizzes on one copy of the program, started `apart` seconds from each other,
    then each saves in turn, the answers alternating: every save is taken and the file holds
    the last. Gives the saves refused."""
    directory, copy = copy_executable(exe)
    terms = []
    refused = 0
    try:
        for _ in range(quizzes):
            terms.append(ZarnipTerm(copy, copy=False))
            time.sleep(apart)
        for t in terms:
            wait_for_question(t)
        for n, t in enumerate(terms):
            answer = "ny"[n % 2]  # the first changes the setting: a write
            if save_colour(t, answer):
                with open(copy, "rb") as f:
                    f.seek(-trailer_size(build_of(exe)), os.SEEK_END)
                    checks.equal(f.read(1)[0], 1 if answer == "y" else 0,
                                 "quiz %d: its choice stored" % (n + 1))
            else:
                refused += 1
            time.sleep(apart)
        checks.equal(refused, 0, "saves refused of %d" % quizzes)
        checks.equal(sorted(os.listdir(directory)), ["zarnip"], "no copy left behind")
        return refused
    finally:
        for t in terms:
            t.close()
        shutil.rmtree(directory, ignore_errors=True)
