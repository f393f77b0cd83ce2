#!/usr/bin/python3
"""Measures the real program's start-up in a pty of 80 x 25: the system calls it makes from exec
to its first frame (the write that shows the title bar), by name, under strace; and the time
from exec to that frame, beside a shell printf of the same bytes in the same run.

    scripts/measure-startup.py build/pristine/zarnip [other builds ...] [--runs N]

With several programs (say, a copy of an earlier build) all are timed in the same run, turn
about, so that the machine's load falls on each alike.

Prints one figure per line. Nothing here is a test: it reports, it does not judge.
"""

import argparse
import collections
import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

TITLE = b"Zarnip "  # the title bar's first word: the first frame holds it
CALL = re.compile(r"^\d+\s+(?:\d+:\d+:\d+\.\d+\s+)?([a-z_0-9]+)\((.*)$")


def spawn(argv, env):
    """Starts argv in a fresh pty of 80 x 25; gives (pid, master fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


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


def finish(pid, fd):
    """Ends the quiz with Escape and reaps it, reading whatever it still writes."""
    try:
        os.write(fd, b"\x1b")
    except OSError:
        pass
    read_until(fd, b"\x00never\x00", 3)
    os.waitpid(pid, 0)
    os.close(fd)


def environment():
    env = dict(os.environ)
    env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    env.pop("COLORTERM", None)
    return env


def count_calls(program):
    """The system calls from exec to the first frame, by name; also the reads of 2 bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        pid, fd = spawn(["strace", "-f", "-s", "16", "-o", trace, program], environment())
        when, _ = read_until(fd, TITLE, 10)
        finish(pid, fd)
        if when is None:
            sys.exit("no first frame within 10 s")
        calls = collections.Counter()
        two_byte_reads = 0
        with open(trace, encoding="latin-1") as f:
            lines = f.readlines()
        for line in lines:
            m = CALL.match(line)
            if not m:
                continue
            name, rest = m.group(1), m.group(2)
            if name == "write" and "Zarnip" in rest:
                break
            calls[name] += 1
            if name == "read" and rest.rstrip().endswith("= 2"):
                two_byte_reads += 1
        return calls, two_byte_reads


def time_to_frame(argv, env):
    """Seconds from the fork to the first frame's arrival on the pty, and the bytes up to it."""
    t0 = time.monotonic()
    pid, fd = spawn(argv, env)
    when, got = read_until(fd, TITLE, 10)
    finish(pid, fd)
    return (when - t0 if when is not None else None), got


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--runs", type=int, default=40)
    args = ap.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]

    for program in programs:
        if shutil.which("strace"):
            calls, two = count_calls(program)
            total = sum(calls.values())
            print(f"{program}: system calls from exec to the first frame: {total}")
            for name, n in calls.most_common(8):
                print(f"  {name}: {n}")
            print(f"  reads of 2 bytes: {two}")
        else:
            print("strace is not installed: no system call count")

    env = environment()
    _, frame = time_to_frame([programs[0]], env)
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(frame)
        frame_file = f.name
    peer = ["/bin/sh", "-c", 'cat "$0"; sleep 0.2', frame_file]
    runs = {p: [] for p in programs + ["peer"]}
    for _ in range(args.runs):  # turn about, so that the machine's load falls on all alike
        for p in programs + ["peer"]:
            t, _ = time_to_frame(peer if p == "peer" else [p], env)
            if t is not None:
                runs[p].append(t)
    os.unlink(frame_file)
    base = statistics.median(runs["peer"]) if runs["peer"] else None
    for p in programs + ["peer"]:
        if not runs[p]:
            continue
        m = statistics.median(runs[p])
        what = "the same bytes by a shell's cat" if p == "peer" else p
        ratio = f", {m / base:.2f} of the cat's" if base else ""
        print(f"exec to first frame, {what}: median of {len(runs[p])} runs {m * 1000:.2f} ms{ratio}")


if __name__ == "__main__":
    main()
