#!/usr/bin/python3
"""Measures the real program's start-up in a pty of 80 x 25: the system calls it makes from exec
to its first frame (the write that shows the title bar), by name, under strace; and the time
from exec to that frame, beside two peers that write the same bytes in the same run: `cat` of
them run directly, and the same `cat` started by a shell (the peer of earlier figures, whose
time holds a shell's start-up too).

    scripts/measure-startup.py build/pristine/zarnip [other builds ...] [--runs N]
        [--launcher BUILD_DIR]

With several programs (say, a copy of an earlier build) all are timed in the same run, turn
about, so that the machine's load falls on each alike. With --launcher, the build's install
(cmake --install into a staging root) is started through its launcher, beside the player's copy
started directly, once at today's size and once with the installed program grown to 16 MiB;
the launcher's own system calls are counted too, and `env` starting the copy shows what one
more exec costs on this machine.

Prints one figure per line. Nothing here is a test: it reports, it does not judge.
"""

import argparse
import collections
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

TITLE = b"Zarnip "  # the title bar's first word: the first frame holds it
CALL = re.compile(r"^\d+\s+(?:\d+:\d+:\d+\.\d+\s+)?([a-z_0-9]+)\((.*)$")
TRAILER = 44955
GROWN = 16 << 20


def spawn(argv, env):
    """Starts argv on a fresh pty of 80 x 25; gives (pid, master fd, slave fd). posix_spawn
    (vfork) costs the same little for every start, where a fork of this interpreter would add
    its own copying to each. The slave stays open here too, so that a peer that ends at once
    (cat) cannot take its output with it."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    # In a session of its own, the first terminal the child opens becomes its controlling one.
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2),
               (os.POSIX_SPAWN_CLOSE, master), (os.POSIX_SPAWN_CLOSE, slave)]
    program = argv[0] if os.sep in argv[0] else shutil.which(argv[0])
    pid = os.posix_spawn(program, argv, env, file_actions=actions, setsid=True)
    return pid, master, slave


def read_until(fd, marker, limit):
    """Reads the pty until marker shows; gives (seconds when it showed or None, bytes)."""
    got = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
        if marker in got:
            return time.monotonic(), got
    return None, got


def finish(pid, master, slave):
    """Ends the quiz with Escape and reaps it, reading whatever it still writes."""
    try:
        os.write(master, b"\x1b")
    except OSError:
        pass
    end = time.monotonic() + 5
    done = False
    while not done and time.monotonic() < end:
        if select.select([master], [], [], 0.02)[0]:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        done = os.waitpid(pid, os.WNOHANG)[0] == pid
    if not done:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(master)
    os.close(slave)


def environment(**more):
    env = dict(os.environ)
    env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.pop("COLORTERM", None)
    env.update(more)
    return env


def count_calls(argv, env):
    """The system calls from exec to the first frame, by name (a launcher's and the quiz it
    starts, both)."""
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        # Strings long enough to show the title bar behind the frame's first colours.
        pid, master, slave = spawn(["strace", "-f", "-s", "256", "-o", trace] + argv, env)
        when, _ = read_until(master, TITLE, 10)
        finish(pid, master, slave)
        if when is None:
            sys.exit("no first frame within 10 s: " + " ".join(argv))
        calls = collections.Counter()
        with open(trace, encoding="latin-1") as f:
            for line in f:
                m = CALL.match(line)
                if not m:
                    continue
                name, rest = m.group(1), m.group(2)
                if name == "write" and "Zarnip" in rest:
                    break
                calls[name] += 1
        return calls


def print_calls(what, calls):
    print(f"{what}: system calls from exec to the first frame: {sum(calls.values())}")
    for name, n in calls.most_common(10):
        print(f"  {name}: {n}")


def time_to_frame(argv, env):
    """Seconds from the fork to the first frame's arrival on the pty, and the bytes up to it."""
    t0 = time.monotonic()
    pid, master, slave = spawn(argv, env)
    when, got = read_until(master, TITLE, 10)
    finish(pid, master, slave)
    return (when - t0 if when is not None else None), got


def timed_together(runs, starts):
    """Times each of starts ({name: (argv, env)}) runs times, turn about; gives the medians."""
    times = {name: [] for name in starts}
    for _ in range(runs):  # turn about, so that the machine's load falls on all alike
        for name, (argv, env) in starts.items():
            t, _ = time_to_frame(argv, env)
            if t is not None:
                times[name].append(t)
    return {name: (statistics.median(t), len(t)) for name, t in times.items() if t}


def measure_programs(programs, runs):
    env = environment()
    if shutil.which("strace"):
        for program in programs:
            print_calls(program, count_calls([program], env))
    else:
        print("strace is not installed (scripts/install-deps.sh): no system call count")

    _, frame = time_to_frame([programs[0]], env)
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(frame)
        frame_file = f.name
    cat = shutil.which("cat")
    direct = [cat, frame_file]
    shell = ["/bin/sh", "-c", 'cat "$0"', frame_file]
    if shutil.which("strace"):
        print_calls("the same bytes by cat run directly", count_calls(direct, env))
    starts = {p: ([p], env) for p in programs}
    starts["direct cat"] = (direct, env)
    starts["cat through a shell"] = (shell, env)
    medians = timed_together(runs, starts)
    os.unlink(frame_file)
    base = medians.get("direct cat", (None,))[0]
    shell_base = medians.get("cat through a shell", (None,))[0]
    for name, (m, n) in medians.items():
        ratios = ""
        if base and shell_base:
            ratios = f", {m / base:.2f} of the direct cat's, {m / shell_base:.2f} of the shell's cat's"
        print(f"exec to first frame, {name}: median of {n} runs {m * 1000:.2f} ms{ratios}")


def stage_install(build, root):
    """The build installed under root (one component, as the package does: a whole install
    would rewrite the build's install_manifest.txt); gives (launcher, installed program)."""
    stage = os.path.join(root, "stage")
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr", "--component", "Unspecified"],
                   check=True, env=dict(os.environ, DESTDIR=stage), stdout=subprocess.DEVNULL)
    launcher = os.path.join(stage, "usr", "games", "zarnip")
    installed = os.path.join(stage, "usr", "libexec", "zarnip", "zarnip")
    if not (os.path.isfile(launcher) and os.path.isfile(installed)):
        sys.exit("the staged install has no usr/games/zarnip and usr/libexec/zarnip/zarnip")
    return launcher, installed


def grow(path, size):
    """Makes the program at path size bytes: filler between its code and its trailer, which is
    still the file's last bytes, so the program runs and finds its data as before."""
    with open(path, "rb") as f:
        data = f.read()
    grown = data[:-TRAILER] + bytes(size - len(data)) + data[-TRAILER:]
    with open(path, "wb") as f:
        f.write(grown)


def measure_launcher(build, runs):
    root = tempfile.mkdtemp(prefix="zarnip-startup-")
    try:
        launcher, installed = stage_install(build, root)
        for label, size in (("today's size", None), ("16 MiB", GROWN)):
            if size:
                grow(installed, size)
            home = tempfile.mkdtemp(dir=root)
            env = environment(HOME=home)
            env.pop("XDG_DATA_HOME", None)
            copy = os.path.join(home, ".local", "share", "zarnip", "zarnip")
            t, _ = time_to_frame([launcher], env)  # the first run makes the copy
            if t is None or not os.path.isfile(copy):
                sys.exit("the launcher made no copy in " + home)
            what = f"installed program of {os.path.getsize(installed)} bytes ({label})"
            if shutil.which("strace"):
                print_calls(f"launcher, {what}", count_calls([launcher], env))
            # env started with the copy's path does nothing but start it: what one more exec
            # costs on this machine, whatever starts the copy.
            medians = timed_together(runs, {"launcher": ([launcher], env), "direct": ([copy], env),
                                            "env": ([shutil.which("env"), copy], env)})
            if all(k in medians for k in ("launcher", "direct", "env")):
                lm, direct, peer = (medians[k][0] for k in ("launcher", "direct", "env"))
                print(f"exec to first frame, {what}: through the launcher {lm * 1000:.2f} ms, the "
                      f"copy started directly {direct * 1000:.2f} ms, the launcher's cost "
                      f"{(lm - direct) * 1000:+.2f} ms; through env (one exec more and nothing "
                      f"else) {(peer - direct) * 1000:+.2f} ms (medians of {runs} runs)")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--runs", type=int, default=40)
    ap.add_argument("--launcher", metavar="BUILD_DIR",
                    help="also time the build's installed launcher against a direct start")
    args = ap.parse_args()
    measure_programs([os.path.abspath(p) for p in args.programs], args.runs)
    if args.launcher:
        measure_launcher(os.path.abspath(args.launcher), args.runs)


if __name__ == "__main__":
    main()
