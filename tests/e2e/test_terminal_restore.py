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
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import CURSOR_SHAPE_ANSWERS, cursor_shape_run  # noqa: E402
from kit.checks import Checks  # noqa: E402
from kit.term import (CURSOR_SHAPE_QUERY, InMultiplexer, ZarnipTerm, children,  # noqa: E402
                      copy_executable, cursor_shape_reset, fresh_settings)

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

# Deaths no handler sees, and kills of the guard, under a shell that runs the program and then
# reports its status: the terminal comes back (settings, cursor shown with its shape, attributes
# reset, the cursor below the screen) within a bound, and the shell sees the quiz's own status.
# Where the quiz gives the terminal back itself, the guard adds nothing (its restore opens
# with CAN). A crash with every signal blocked comes from a small library loaded into the quiz.
SIGKILL, SIGTERM, SIGSEGV = signal.SIGKILL, signal.SIGTERM, signal.SIGSEGV
# (what, whom, signal, status and message the shell reports, the terminal given back by the
# guard, or by the quiz at once as the guard would when the guard is killed outright).
GUARD_KILLS = [
    ("kill -9 of the quiz", "quiz", SIGKILL, 137, "Killed", True),
    ("signal 32 to the quiz", "quiz", 32, 160, "Unknown signal 32", True),
    ("signal 33 to the quiz", "quiz", 33, 161, "Unknown signal 33", True),
    ("a crash no handler sees", "quiz", None, 139, "Segmentation fault", True),
    ("kill -9 of the guard", "guard", SIGKILL, 137, "Killed", True),
    ("signal 32 to the guard", "guard", 32, 160, "Unknown signal 32", True),
    ("SIGTERM to the guard", "guard", SIGTERM, 143, None, False),
    ("SIGSEGV to the quiz", "quiz", SIGSEGV, 139, "Segmentation fault", False),
]
SHELLS = [("bash", "/bin/bash"), ("dash", "/bin/dash")]
GIVE_BACK_BOUND_S = 1.0  # the guard aims at well under 0.2 s; a loaded machine is slower


def crash_library(directory):
    """Builds the library that crashes the quiz on the key 0x07; None without a C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if not compiler:
        return None
    source = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                          "support", "crash_in_read.c")
    library = os.path.join(directory, "crash_in_read.so")
    subprocess.run([compiler, "-shared", "-fPIC", "-O1", "-o", library, source, "-ldl"],
                   check=True)
    return library


def gone(pid):
    """True once the process has ended (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in "ZX"
    except OSError:
        return True


def quiz_under_shell(s, what):
    """Waits until the quiz that the shell in s runs is drawn in raw mode; gives (guard, quiz),
    the quiz None where the program has no guard."""
    s.wait_for(lambda t: "Zarnip" in t.text(1) and not t.settings()[3] & (termios.ECHO | termios.ICANON),
               what="the quiz under " + what)
    s.settle(0.3)
    guard = next(iter(children(s.pid)), None)
    quiz = next(iter(children(guard)), None) if guard else None
    check(quiz is not None, f"{what}: the guard and its quiz")
    return guard, quiz


def guard_run(what, whom, signo, status, message, guard_gives_back, shell, library, scratch):
    """One row: the quiz under the shell, killed as the row says; returns its table line."""
    rc_file = os.path.join(scratch, "rc")
    if os.path.exists(rc_file):
        os.unlink(rc_file)
    directory, copy = copy_executable(EXE)
    preload = 'LD_PRELOAD="$2" ' if signo is None else ""
    script = '%s"$0"; rc=$?; echo "rc=$rc" >"$1"; echo "rc=$rc"; exec cat' % preload
    env = {"TERM": "xterm-256color", "COLORTERM": None}
    if signo is None and "ASAN_OPTIONS" in os.environ:  # the library comes before the sanitizer's
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
    how = f"{what} under {shell[0]}"
    s = ZarnipTerm(shell[1], copy=False, args=("-c", script, copy, rc_file, library or ""), env=env)
    try:
        guard, quiz = quiz_under_shell(s, shell[0] + " -c")
        quiz = quiz or guard  # a program without a guard: the only one there is
        if quiz is None:
            return f"{what:26} {shell[0]:5} the quiz not found"
        hidden_at = s.output.rfind(b"\x1b[?25l")
        t0 = time.monotonic()
        if signo is None:
            s.send(b"\x07")
        else:
            os.kill(quiz if whom == "quiz" else guard, signo)
        back = None
        deadline = t0 + 10
        while time.monotonic() < deadline:
            s.pump(0.005)
            if back is None and s.settings() == BEFORE:
                back = time.monotonic() - t0
            if os.path.exists(rc_file) and gone(quiz) and back is not None:
                break
        s.drain(0.3)
        with open(rc_file) if os.path.exists(rc_file) else open(os.devnull) as f:
            reported = f.read().strip()
        modes = s.settings() == BEFORE
        tail = s.output[hidden_at:]
        shown = not s.cursor_hidden() and s.output.rfind(b"\x1b[?25h") > hidden_at
        shape = cursor_shape_reset() + b"\x1b[?25h" in tail
        attrs = s.screen.cursor.attrs
        plain = (attrs.fg, attrs.bg, attrs.bold, attrs.reverse) == ("default", "default", False, False)
        acted = b"\x18" in tail
        said = "".join(s.text(r) for r in range(1, 26))
        check(reported == f"rc={status}", f"{how}: the shell reports {status} (got {reported!r})")
        if message:  # the quiz's signal, as the shell names it
            check(message in said, f"{how}: the shell says {message!r}")
        elif whom == "guard" and signo == SIGTERM:
            check("Terminated" not in said, f"{how}: the shell names no signal")
        check(modes, f"{how}: terminal settings restored")
        check(shown, f"{how}: cursor shown")
        check(shape, f"{how}: cursor shape put back")
        check(plain, f"{how}: attributes reset ({attrs!r})")
        check(back is not None and back <= GIVE_BACK_BOUND_S,
              f"{how}: settings back within {GIVE_BACK_BOUND_S} s (after {back})")
        check(acted == guard_gives_back,
              f"{how}: the guard {'gives the terminal back' if guard_gives_back else 'adds nothing'}")
        # Below the quiz's screen, which scrolled up for it; the shell of a guard killed outright
        # does not wait for that.
        if guard_gives_back and not (whom == "guard" and signo == SIGKILL):
            check(s.text(24).rstrip() == f"rc={status}", f"{how}: the shell goes on below the screen")
        if what == "SIGTERM to the guard":  # the exit screen, the prompt at row 14
            check(s.text(14).rstrip() == f"rc={status}", f"{how}: the shell goes on at row 14")
        yes = {True: "yes", False: "NO"}
        return (f"{what:26} {shell[0]:5} modes {yes[modes]:3} cursor {yes[shown]:3} "
                f"shape {yes[shape]:3} attributes {yes[plain]:3} {reported or 'no status':7} "
                f"guard {'gave back' if acted else 'quiet':9} "
                + (f"{back * 1000:.0f} ms" if back is not None else "never"))
    finally:
        s.close()
        shutil.rmtree(directory, ignore_errors=True)


scratch = tempfile.mkdtemp(prefix="zarnip-e2e-")
library = crash_library(scratch)
check(library is not None, "a C compiler for the crash library (package gcc)")
table = []
for shell in SHELLS:
    check(os.path.exists(shell[1]), f"{shell[1]} is installed")
    if not os.path.exists(shell[1]):
        continue
    for row in GUARD_KILLS:
        if row[2] is None and library is None:
            continue
        table.append(guard_run(*row, shell, library, scratch))
shutil.rmtree(scratch, ignore_errors=True)
print("\n".join(table))


# Under a shell with job control, a stop sent to the guard or to the quiz stops the job as the
# shell sees it, with the terminal given back, and fg goes on with the quiz; the guard's kill -9
# then gives the shell a terminal it reads commands from, and the quiz draws nothing over it.
def job_control_run(name, args):
    directory, copy = copy_executable(EXE)
    s = ZarnipTerm("/bin/" + name, copy=False, args=args,
                   env={"TERM": "xterm-256color", "COLORTERM": None, "PS1": "$ "})
    screen = lambda t: "".join(t.text(r) + "\n" for r in range(1, 26))  # noqa: E731
    shell = f"{name} -i"

    def quiz_drawn(t):
        return "Zarnip" in t.text(1) and not t.settings()[3] & (termios.ECHO | termios.ICANON)

    try:
        s.wait_for(lambda t: "$ " in screen(t), what="the prompt")
        s.send('"%s"; echo "rc=$?"\r' % copy)
        guard, quiz = quiz_under_shell(s, shell)
        if quiz is None:
            return
        for whom, signo in (("guard", signal.SIGTSTP), ("quiz", signal.SIGSTOP)):
            how = f"{shell}: {signo.name} to the {whom}"
            mark = len(s.output)
            os.kill(guard if whom == "guard" else quiz, signo)
            s.wait_for(lambda t: "Stopped" in screen(t), what=f"the stop ({how})")
            check(not s.cursor_hidden() and b"\x1b[?25h" in s.output[mark:], f"{how}: cursor shown")
            s.send("clear; fg\r")
            s.wait_for(lambda t: quiz_drawn(t) and "Stopped" not in screen(t), what=f"fg ({how})")
            check(s.cursor_hidden(), f"{how}: after fg the quiz hides the cursor again")
        how = f"{shell}: kill -9 of the guard"
        os.kill(guard, signal.SIGKILL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not gone(quiz):
            s.pump(0.01)
        s.drain(0.3)
        check("Killed" in screen(s), f"{how}: the shell's report shown")
        s.send("echo ok$((6*7))\r")
        s.wait_for(lambda t: "ok42" in screen(t), what=f"a command read ({how})")
        check(not s.cursor_hidden(), f"{how}: cursor shown")
        if name == "dash":  # no line editor: the settings are the terminal's own
            check(s.settings() == BEFORE, f"{how}: terminal settings restored")
        else:
            check(s.settings()[3] & termios.ISIG, f"{how}: signals from keys again")
    finally:
        s.close()
        shutil.rmtree(directory, ignore_errors=True)


job_control_run("bash", ("--norc", "--noprofile", "-i"))
job_control_run("dash", ("-i",))


# Without job control (dash -c): a SIGSTOP of the quiz, which no handler sees, gives the terminal
# back; the guard, whose stop the shell would not see, waits on; a SIGCONT to either one goes on
# with the quiz.
def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def stop_run():
    directory, copy = copy_executable(EXE)
    s = ZarnipTerm("/bin/dash", copy=False, args=("-c", '"$0"; echo "rc=$?"; exec cat', copy),
                   env={"TERM": "xterm-256color", "COLORTERM": None})
    try:
        guard, quiz = quiz_under_shell(s, "dash -c")
        if quiz is None:
            return
        for continued in ("quiz", "guard"):
            how = f"dash -c: SIGSTOP of the quiz, SIGCONT to the {continued}"
            os.kill(quiz, signal.SIGSTOP)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and s.settings() != BEFORE:
                s.pump(0.01)
            s.pump(0.05)
            check(s.settings() == BEFORE, f"{how}: settings given back while stopped")
            check(process_state(guard) != "T", f"{how}: the guard waits on")
            check(not s.cursor_hidden(), f"{how}: cursor shown while stopped")
            os.kill(quiz if continued == "quiz" else guard, signal.SIGCONT)
            s.wait_for(lambda t: not t.settings()[3] & termios.ECHO and t.cursor_hidden(),
                       what=f"raw mode again ({how})")
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and "T" in (process_state(guard), process_state(quiz)):
                s.pump(0.01)
            check("T" not in (process_state(guard), process_state(quiz)), f"{how}: both go on")
        s.send(b"\x1b")
        s.wait_for(lambda t: t.text(14).startswith("rc=0"), what="rc=0 at row 14")
        check(s.settings() == BEFORE, "dash -c after stops: settings given back")
    finally:
        s.close()
        shutil.rmtree(directory, ignore_errors=True)


stop_run()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
