#!/usr/bin/env python3
"""The guard gives the terminal back from deaths no handler sees, and a kill of the guard never
leaves it raw.

Runs the program the way shells do (bash -c and dash -c running it and then reporting its
status; bash -i and dash -i with job control) in a pseudo-terminal that answers the cursor-shape
question, kills the quiz or its guard in every way the table says, and checks the terminal's
settings, the cursor (shown, its shape put back), the attributes, where the shell goes on and
the status the shell reports. Also: stops of either process, with and without job control.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.term import CURSOR_SHAPE_QUERY, ZarnipTerm, children, copy_executable, fresh_settings  # noqa: E402

EXE = sys.argv[1]
BEFORE = fresh_settings()  # what a new terminal has: what the program must give back
# The terminal's answer to the cursor-shape question (a steady underline, then its device
# attributes), and what puts that shape back.
SHAPE_ANSWER = b"\x1bP1$r4 q\x1b\\\x1b[?64;1;2;22c"
SHAPE_RESET = b"\x1b[4 q"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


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
    """Answers the quiz's cursor-shape question and waits until the quiz that the shell in s
    runs is drawn in raw mode; gives (guard, quiz), the quiz None where the program has no
    guard."""
    s.wait_for(lambda t: CURSOR_SHAPE_QUERY in t.output, what="the cursor-shape question")
    s.send(SHAPE_ANSWER)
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
        shape = SHAPE_RESET + b"\x1b[?25h" in tail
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
