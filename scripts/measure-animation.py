#!/usr/bin/python3
"""Measures the animations of the real program in a pty: how long the reward animation takes
(also with every core busy), how much CPU an idle quiz and a running animation use, and how
many bytes the terminal receives per frame compared with repainting every frame in full.

    scripts/measure-animation.py build/zarnip [--runs N] [--idle-seconds S] [--saver-seconds S]
    scripts/measure-animation.py build/zarnip --only-saver     (about 2 minutes)

Prints one figure per line. Nothing here is a test: it reports, it does not judge. For the
screen saver it also counts wake-ups (voluntary context switches) and write calls per frame,
and, where sl is installed, measures `sl -l` in a pty of the same size in the same run: the
peer to beat.
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from kit.quiz import TRIVIA_KEYS, wait_for_question  # noqa: E402
from kit.term import Recorder, ZarnipTerm  # noqa: E402

FRAME_GAP = 0.002  # output chunks closer together than this belong to one frame
ENV = {}  # changes to the harness's terminal environment (true colour by default)


def frames_of(chunks):
    """Groups chunks into frames by the gaps between them; returns the bytes of each frame."""
    frames = []
    last = None
    for t, n in chunks:
        if last is not None and t - last < FRAME_GAP:
            frames[-1] += n
        else:
            frames.append(n)
        last = t
    return frames


def track(t):
    """Rows 7 to 17 as the emulator holds them (a blank's foreground does not show)."""
    return tuple(tuple((c.data, None if c.data == " " else (c.fg, c.bold), c.bg, c.reverse)
                       for c in (line[x] for x in range(80)))
                 for line in (t.screen.buffer[r] for r in range(6, 17)))


def sgr_bytes(fg, bg):
    """The length of one SGR setting both colours in true colour, as the emulator names them."""
    def part(colour, base):
        if len(colour) == 6 and all(ch in "0123456789abcdefABCDEF" for ch in colour):
            return "%d;2;%d;%d;%d" % (base, *(int(colour[i:i + 2], 16) for i in (0, 2, 4)))
        return "%d" % (base - 8)  # a named colour: 30-37 / 40-47
    return len("\x1b[%s;%sm" % (part(fg, 38), part(bg, 48)))


def full_repaint_bytes(t):
    """What sending the whole 80x25 screen as it stands would cost: a cursor move at each row,
    every character, and an SGR wherever the colours change."""
    total = 0
    last = None
    for r in range(25):
        total += len("\x1b[%dH" % (r + 1))
        line = t.screen.buffer[r]
        for x in range(80):
            c = line[x]
            if (c.fg, c.bg) != last:
                total += sgr_bytes(c.fg, c.bg)
                last = (c.fg, c.bg)
            total += len((c.data or " ").encode())
    return total


def cpu_ns(pid):
    """Nanoseconds the process has run on a CPU (utime + stime at scheduler precision)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def cpu_ticks_seconds(pid):
    """utime + stime from /proc/<pid>/stat, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_count(pid, name, field):
    """A counter of /proc/<pid>/<name>, a line "field: n"."""
    with open("/proc/%d/%s" % (pid, name)) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def wakeups(pid):
    """Voluntary context switches so far: how often the process went to sleep and woke."""
    return proc_count(pid, "status", "voluntary_ctxt_switches")


def write_calls(pid):
    """write() system calls so far."""
    return proc_count(pid, "io", "syscw")


def busy_cores(n):
    """Starts n busy loops; returns them so the caller can end them by pid."""
    return [subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(n)]


def stop(processes):
    for p in processes:
        p.send_signal(signal.SIGKILL)
    for p in processes:
        p.wait()


def one_reward(t, rec):
    """Answers one question; if right, follows its animation to the restored card. Returns
    (seconds from the key to the restored card, chunks, full-repaint bytes per frame, cpu ns)
    or None when the answer was wrong."""
    question = wait_for_question(t)
    before = track(t)
    state = {"moved": False, "restored": None, "repaint": [], "last": None, "equal": True}

    def watch(now):
        equal = track(t) == before
        if not equal:
            state["moved"] = True
        elif not state["equal"]:
            state["restored"] = now  # the last return to the card is the restore
            state["cpu"] = cpu_ns(t.quiz_pid())
        state["equal"] = equal
        if state["moved"] and (state["last"] is None or now - state["last"] >= FRAME_GAP):
            state["repaint"].append(full_repaint_bytes(t))
        state["last"] = now

    rec.on_chunk = watch
    cpu0 = cpu_ns(t.quiz_pid())
    t0 = time.monotonic()
    t.send(TRIVIA_KEYS.get(question, "1"))
    while time.monotonic() - t0 < 2.4:
        t.pump(0.001)
    rec.on_chunk = None
    if state["restored"] is None:
        return None
    cpu = state["cpu"] - cpu0
    chunks = [(tm, n) for tm, n in rec.since(t0) if tm <= state["restored"]]
    return state["restored"] - t0, chunks, state["repaint"], cpu


def rewards(exe, mono, runs, load):
    """Times `runs` reward animations, optionally with every core busy."""
    results = []
    hogs = busy_cores(os.cpu_count()) if load else []
    try:
        with ZarnipTerm(exe, no_color=mono, env=ENV) as t:
            rec = Recorder(t)
            tries = 0
            while len(results) < runs and tries < 200:
                tries += 1
                r = one_reward(t, rec)
                if r:
                    results.append(r)
    finally:
        stop(hogs)
    return results


def describe_rewards(label, results, nominal):
    secs = [r[0] for r in results]
    print("%s: %d runs, key to restored card min %.3f median %.3f max %.3f s; "
          "over the nominal %.2f s by min %+.1f%% max %+.1f%%; beyond 1.10 s: %s ms" % (
              label, len(secs), min(secs), statistics.median(secs), max(secs), nominal,
              (min(secs) - nominal) / nominal * 100, (max(secs) - nominal) / nominal * 100,
              ", ".join("%.0f" % ((s - 1.10) * 1000) for s in secs)))


def describe_output(label, results):
    frames = [f for r in results for f in frames_of(r[1])]
    repaint = [f for r in results for f in r[2]]
    per_run = [sum(n for _, n in r[1]) for r in results]
    chunks = sum(len(r[1]) for r in results) / len(results)
    cpu = [r[3] / 1e9 / r[0] * 100 for r in results]
    print("%s: %.0f bytes per animation, %.0f reads, %d frames; bytes per frame median %d, "
          "largest %d; a full repaint of each frame %.0f bytes (median), ratio %.3f" % (
              label, statistics.median(per_run), chunks, len(frames) // len(results),
              statistics.median(frames), max(frames), statistics.median(repaint),
              sum(frames) / max(1, sum(repaint))))
    print("%s: CPU from the key to the restored card %.2f%% of a core (median of runs)" % (
        label, statistics.median(cpu)))


def idle_and_saver(exe, mono, idle_seconds, saver_seconds):
    """CPU of a quiz waiting for a key before the saver starts, then of the saver, and the
    saver's output per pass (a pass: from one arrival of the car at its place to the next)."""
    with ZarnipTerm(exe, no_color=mono, env=ENV) as t:
        rec = Recorder(t)
        wait_for_question(t)
        before = track(t)
        waiting_since = time.monotonic()
        quiz = t.quiz_pid()
        guard0 = cpu_ns(t.pid), wakeups(t.pid)
        ns0, ticks0, woke0 = cpu_ns(quiz), cpu_ticks_seconds(quiz), wakeups(quiz)
        while time.monotonic() - waiting_since < idle_seconds:
            t.pump(0.5)
        ns1, ticks1, woke1 = cpu_ns(quiz), cpu_ticks_seconds(quiz), wakeups(quiz)
        guard1 = cpu_ns(t.pid), wakeups(t.pid)
        idle_bytes = sum(n for _, n in rec.since(waiting_since))
        span = time.monotonic() - waiting_since
        print("%s idle: %.1f s waiting for a key: %.4f%% of a core (schedstat), "
              "%.2f%% (utime+stime ticks), %d bytes written, %d wake-ups" % (
                  "mono" if mono else "colour", span, (ns1 - ns0) / 1e9 / span * 100,
                  (ticks1 - ticks0) / span * 100, idle_bytes, woke1 - woke0))
        if quiz != t.pid:
            print("%s idle: the guard %.4f%% of a core, %d wake-ups" % (
                "mono" if mono else "colour", (guard1[0] - guard0[0]) / 1e9 / span * 100,
                guard1[1] - guard0[1]))

        t.wait_for(lambda s: track(s) != before, timeout=25, what="the screen saver")
        started = time.monotonic()
        print("%s saver: started %.2f s after the question settled" % (
            "mono" if mono else "colour", started - waiting_since))
        arrivals = []
        home_row9 = "".join(c[0] for c in before[2][12:46])  # the roof at its place
        state = {"home": True, "last": None}
        repaint = []

        def watch(now):
            home = t.text(9, 13, 46) == home_row9
            if home and not state["home"]:
                arrivals.append(now)
            state["home"] = home
            if state["last"] is None or now - state["last"] >= FRAME_GAP:
                repaint.append(full_repaint_bytes(t))
            state["last"] = now

        rec.on_chunk = watch
        ns0, woke0, writes0 = cpu_ns(t.quiz_pid()), wakeups(t.quiz_pid()), write_calls(t.quiz_pid())
        while time.monotonic() - started < saver_seconds:
            t.pump(0.01)
        ns1, woke1, writes1 = cpu_ns(t.quiz_pid()), wakeups(t.quiz_pid()), write_calls(t.quiz_pid())
        span = time.monotonic() - started
        chunks = rec.since(started)
        frames = frames_of(chunks)
        print("%s saver: %.1f wake-ups/s, %.1f frames/s, %.1f write calls/s, %.2f writes per "
              "frame" % ("mono" if mono else "colour", (woke1 - woke0) / span, len(frames) / span,
                         (writes1 - writes0) / span, (writes1 - writes0) / max(1, len(frames))))
        print("%s saver: %.1f s: %.2f%% of a core, %d bytes, %d reads, %d frames, bytes per "
              "frame median %d largest %d, %.0f bytes/s; a full repaint of each frame %.0f "
              "bytes (median), ratio %.3f" % (
                  "mono" if mono else "colour", span, (ns1 - ns0) / 1e9 / span * 100,
                  sum(n for _, n in chunks), len(chunks), len(frames),
                  statistics.median(frames), max(frames), sum(frames) / span,
                  statistics.median(repaint), sum(frames) / max(1, sum(repaint))))
        passes = [sum(n for tm, n in chunks if a <= tm < b) for a, b in zip(arrivals, arrivals[1:])]
        if passes:
            lengths = [b - a for a, b in zip(arrivals, arrivals[1:])]
            print("%s saver: %d whole passes, bytes per pass %s, lasting %s s" % (
                "mono" if mono else "colour", len(passes), passes,
                ["%.1f" % s for s in lengths]))
        t.send("\x1b")


def measure_sl(seconds):
    """CPU, wake-ups and output of `sl -l` in an 80x25 pty, over one run or `seconds`."""
    sl = shutil.which("sl") or ("/usr/games/sl" if os.path.exists("/usr/games/sl") else None)
    if not sl:
        print("sl -l: not installed (Debian's package sl), no peer figures")
        return
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "LINES": "25", "COLUMNS": "80"})
        os.execv(sl, [sl, "-l"])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    time.sleep(0.3)  # let it start drawing
    started = time.monotonic()
    first = (cpu_ns(pid), wakeups(pid), write_calls(pid))
    last, last_at, received = first, started, 0
    chunks = []
    while time.monotonic() - started < seconds:
        ready, _, _ = select.select([fd], [], [], 0.05)
        try:
            if ready:
                data = os.read(fd, 65536)
                if not data:
                    break
                received += len(data)
                chunks.append((time.monotonic(), len(data)))
            last, last_at = (cpu_ns(pid), wakeups(pid), write_calls(pid)), time.monotonic()
        except OSError:
            break  # it ended: the last sample stands
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    span = last_at - started
    frames = frames_of([c for c in chunks if c[0] <= last_at])
    if span <= 0:
        print("sl -l: ended before it could be measured")
        return
    print("sl -l (peer): %.1f s: %.2f%% of a core, %.1f wake-ups/s, %.1f frames/s, "
          "%.1f write calls/s, %.2f writes per frame, %.0f bytes/s" % (
              span, (last[0] - first[0]) / 1e9 / span * 100, (last[1] - first[1]) / span,
              len(frames) / span, (last[2] - first[2]) / span,
              (last[2] - first[2]) / max(1, len(frames)), received / span))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle-seconds", type=float, default=15)
    ap.add_argument("--saver-seconds", type=float, default=40)
    ap.add_argument("--skip-load", action="store_true")
    ap.add_argument("--skip-saver", action="store_true")
    ap.add_argument("--only-saver", action="store_true",
                    help="measure only the idle wait and the screen saver, beside sl -l")
    ap.add_argument("--term256", action="store_true",
                    help="announce a 256-colour terminal instead of true colour")
    a = ap.parse_args()
    if a.term256:
        ENV.update({"TERM": "xterm-256color", "COLORTERM": None})

    for mono in (False, True) if not a.only_saver else ():
        name = "mono" if mono else "colour"
        results = rewards(a.exe, mono, a.runs, load=False)
        describe_rewards(name + " reward", results, 1.10)
        describe_output(name + " reward", results)
        if not a.skip_load:
            loaded = rewards(a.exe, mono, a.runs, load=True)
            describe_rewards(name + " reward, %d cores busy" % os.cpu_count(), loaded, 1.10)
    if not a.skip_saver:
        for mono in (False, True):
            idle_and_saver(a.exe, mono, a.idle_seconds, a.saver_seconds)
        measure_sl(a.saver_seconds)


if __name__ == "__main__":
    main()
