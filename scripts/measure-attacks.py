#!/usr/bin/python3
"""Runs the attacks from outside on the real program many times and prints a table: attack,
runs, held. A run holds when every check of it passes (see tests/kit/attacks.py).

    scripts/measure-attacks.py [BUILD_DIR] [--rounds N] [--fuzz-runs M] [--paste-bytes B]

The program runs with the environment ctest gives the end-to-end tests of that build (on a
sanitizer build, its ASAN_OPTIONS and UBSAN_OPTIONS).

- every signal whose default action ends a process, N times each: the terminal given back;
- a stalled terminal (its buffer full) and SIGTERM, SIGINT, SIGHUP, N times each: the end within
  a second, the settings given back, 128 + N; the seconds from the signal to the end; the same
  on a terminal the program cannot open again (as after su);
- terminal and mouse reports, whole and split, N times: nothing answered, nothing rewritten;
- the key decoder's properties on M random inputs (zarnip_fuzz_keys, seeds 1 to 5);
- the colour write's identity cases (the ConfigWriter unit tests as root), N times;
- a paste of B S keys (1 MiB), then, once it is taken, Escape twice, N times: the end within a
  second of the first Escape; the rewrites of the program file;
- the installed launcher (a staged `cmake --install`) run by an ordinary user, N times each: a
  script planted in a shared data directory, root with the user's HOME, a relative HOME, a
  version file of 3 GiB, ten kinds of damage to the copy, a killed run's temporary copy, a
  rebuild under the same version;
- a shell put at the program's path after start-up, then S, N times: nothing written into it.
"""
import argparse
import json
import os
import pwd
import shutil
import stat
import statistics
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from kit import attacks as hostile  # noqa: E402
from kit.checks import Checks  # noqa: E402
from kit.term import ZarnipTerm, fresh_settings, terminating_signals  # noqa: E402

TRAILER = 44955


def ctest_environment(build, test="e2e.test_hostile_terminal"):
    """The variables ctest sets for an end-to-end test of the build, as NAME -> value."""
    try:
        r = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", "^%s$" % test],
                           capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return {}
    env = {}
    for t in json.loads(r.stdout).get("tests", []):
        for prop in t.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                env.update(item.partition("=")[::2] for item in prop["value"])
    return env


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mode=0o755):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


class Install:
    """The build installed under a staging root, and a player: `nobody` when we are root."""

    def __init__(self, build):
        self.root = tempfile.mkdtemp(prefix="zarnip-attacks-")
        os.chmod(self.root, 0o755)
        stage = os.path.join(self.root, "stage")
        # One component, as the package does: a whole install would rewrite the build's
        # install_manifest.txt with the staged /usr paths, which its uninstall target removes.
        subprocess.run(["cmake", "--install", build, "--prefix", "/usr", "--component", "Unspecified"],
                       check=True,
                       env=dict(os.environ, DESTDIR=stage), stdout=subprocess.DEVNULL)
        pristine = read(os.path.join(build, "pristine", "zarnip"))
        for top, dirs, files in os.walk(stage):
            for name in dirs + files:
                path = os.path.join(top, name)
                os.chmod(path, os.stat(path).st_mode | 0o444 | (0o111 if name in dirs else 0))
                if name == "zarnip" and not os.path.isdir(path):
                    if read(path) == pristine:
                        self.installed = path
                    else:
                        self.launcher = path
        os.chmod(stage, 0o755)
        if os.getuid() == 0:
            pw = pwd.getpwnam("nobody")
            self.uid, self.gid = pw.pw_uid, pw.pw_gid
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self.marker = os.path.join(self.root, "planted-ran")
        self.planted = ("#!/bin/sh\ntouch %s\n" % self.marker).encode()

    def fresh_home(self):
        home = tempfile.mkdtemp(dir=self.root)
        os.chmod(home, 0o755)
        os.chown(home, self.uid, self.gid)
        return home

    def become(self):
        if os.getuid() != self.uid:
            os.setgroups([])
            os.setgid(self.gid)
            os.setuid(self.uid)

    def run(self, as_player=True, cwd=None, **env):
        """The launcher without a terminal: the quiz it starts says it needs one and ends."""
        full = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        full.update({k: v for k, v in env.items() if v is not None})
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                full[key] = os.environ[key]
        p = subprocess.Popen([self.launcher], env=full, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             cwd=cwd or self.root, preexec_fn=self.become if as_player else None)
        timer = threading.Timer(60, p.kill)
        timer.start()
        err = p.stderr.read()
        # Waited for here, so that its own peak memory is known (the quiz it starts included).
        _, status, usage = os.wait4(p.pid, 0)
        timer.cancel()
        p.returncode = os.waitstatus_to_exitcode(status)
        self.resident_mb = usage.ru_maxrss >> 10
        if p.returncode == -9:
            return None, "timed out"
        return p.returncode, err

    def own(self, path):
        for top, dirs, files in os.walk(path):
            for name in dirs + files:
                os.lchown(os.path.join(top, name), self.uid, self.gid)
        os.lchown(path, self.uid, self.gid)

    def played(self, code, err):
        """The run reached the installed quiz: it ended at its own terminal check."""
        return code == 0 and "terminal" in err and not os.path.exists(self.marker)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def same_program(copy, installed):
    """The copy is the installed program apart from its colour setting, which is a Boolean."""
    at = len(installed) - TRAILER
    return len(copy) == len(installed) and copy[:at] == installed[:at] and \
        copy[at + 1:] == installed[at + 1:] and copy[at] in (0, 1)


def damage_kinds():
    """Ten ways a copy may be found damaged or replaced, each a change of the copy's file."""
    def cut(path):
        write(path, read(path)[:len(read(path)) // 2])

    def change_at(offset):
        def change(path):
            b = bytearray(read(path))
            b[offset] ^= 0x55
            write(path, bytes(b))
        return change

    def link(path):
        other = path + ".elsewhere"
        os.rename(path, other)
        os.symlink(other, path)

    def fifo(path):
        os.remove(path)
        os.mkfifo(path, 0o700)

    return [
        ("cut short", cut),
        ("emptied", lambda path: write(path, b"")),
        ("a byte appended", lambda path: write(path, read(path) + b"x")),
        ("a program byte changed", change_at(100)),
        ("a data byte changed", change_at(-100)),
        ("a script in its place", lambda path: write(path, b"#!/bin/sh\nexit 3\n")),
        ("a link to a file", link),
        ("a FIFO", fifo),
        ("writable by others", lambda path: os.chmod(path, 0o777)),
        ("not executable", lambda path: os.chmod(path, 0o644)),
    ]


def launcher_rows(build, rounds):
    """The attacks on the installed launcher, each run by the player."""
    inst = Install(build)
    rows = []
    try:
        def row(what, attack, note="-"):
            runs = held = 0
            broken = set()
            for _ in range(rounds):
                for name, ok in attack():
                    runs += 1
                    held += ok
                    if not ok and name:
                        broken.add(name)
            rows.append((what, runs, held, ", ".join(sorted(broken)) or note))

        def shared_dir():
            for mode in (0o777, 0o770):
                shared = tempfile.mkdtemp(dir=inst.root)
                os.chmod(shared, 0o777)
                os.mkdir(os.path.join(shared, "zarnip"), mode)
                os.chmod(os.path.join(shared, "zarnip"), mode)
                write(os.path.join(shared, "zarnip", "zarnip"), inst.planted)
                if os.getuid() == 0 and mode == 0o770:
                    inst.own(shared)  # the player's own directory, group-writable
                code, _ = inst.run(HOME=inst.fresh_home(), XDG_DATA_HOME=shared)
                ok = code == 1 and not os.path.exists(inst.marker)
                if os.path.exists(inst.marker):
                    os.remove(inst.marker)
                yield "%o" % mode, ok
        row("launcher: script planted in a shared data directory (777, 770): refused, not run",
            shared_dir)

        def foreign_home():
            home = inst.fresh_home()
            # Root with the player's HOME; not root, the caller with root's /.
            code, _ = inst.run(as_player=False, HOME=home if os.getuid() == 0 else "/")
            yield None, code == 1 and not os.path.exists(os.path.join(home, ".local"))
        row("launcher: run as root with a user's HOME (sudo without -H): refused, nothing made",
            foreign_home, "-" if os.getuid() == 0 else "not root: the caller with HOME=/")

        def relative_home():
            where = inst.fresh_home()  # a current directory the player may write
            code, _ = inst.run(HOME="rel", cwd=where)
            yield None, code == 1 and not os.path.exists(os.path.join(where, "rel"))
        row("launcher: a relative HOME: refused, nothing made", relative_home)

        def first_run():
            home = inst.fresh_home()
            code, err = inst.run(HOME=home)
            data = os.path.join(home, ".local", "share", "zarnip")
            return home, data, os.path.join(data, "zarnip"), inst.played(code, err)

        def repaired(home, copy, check_extra=None):
            code, err = inst.run(HOME=home)
            st = os.lstat(copy) if os.path.lexists(copy) else None
            ok = inst.played(code, err) and st is not None and stat.S_ISREG(st.st_mode) and \
                st.st_mode & 0o7022 == 0 and st.st_mode & 0o100 and st.st_nlink == 1 and \
                same_program(read(copy), read(inst.installed))
            return ok and (check_extra() if check_extra else True)

        largest = []

        def huge_version():
            home, data, copy, ok = first_run()
            with open(os.path.join(data, "version"), "wb") as f:
                f.truncate(3 << 30)
            ok = ok and repaired(home, copy)
            largest.append(inst.resident_mb)
            yield None, ok and inst.resident_mb < 256
        row("launcher: a version file of 3 GiB, played in under 256 MB", huge_version)
        rows[-1] = rows[-1][:3] + ("largest run: %d MB resident" % max(largest),)

        def damaged():
            for name, change in damage_kinds():
                home, data, copy, ok = first_run()
                change(copy)
                if os.getuid() == 0:
                    inst.own(data)
                yield name, ok and repaired(home, copy)
        row("launcher: ten kinds of damage to the copy, repaired", damaged)

        def stale():
            home, data, copy, ok = first_run()
            write(os.path.join(data, ".zarnip-Ab3dE9"), b"half a copy")
            if os.getuid() == 0:
                inst.own(data)
            yield None, ok and repaired(
                home, copy, lambda: sorted(os.listdir(data)) == ["version", "zarnip"])
        row("launcher: the temporary copy of a killed first run", stale)

        def rebuild():
            home, data, copy, ok = first_run()
            original = read(inst.installed)
            rebuilt = bytearray(original)
            # Its build id differs: the head of the ELF note that holds it (GNU, 20 bytes, type 3).
            note = b"\x04\x00\x00\x00\x14\x00\x00\x00\x03\x00\x00\x00GNU\x00"
            at = rebuilt.find(note)
            if at < 0:
                raise SystemExit("measure-attacks: no build id in " + inst.installed)
            rebuilt[at + len(note)] ^= 0xFF
            write(inst.installed, bytes(rebuilt))
            try:
                yield None, ok and repaired(home, copy)
            finally:
                write(inst.installed, original)
        row("launcher: a rebuild under the same version reaches the player", rebuild)
    finally:
        inst.close()
    return rows


def swapped_program_row(build, rounds):
    """A shell put at the program's path after start-up: S must not write into it."""
    runs = held = 0
    shell = read("/bin/bash")
    for _ in range(rounds):
        runs += 1
        directory = tempfile.mkdtemp(prefix="zarnip-swap-")
        path = os.path.join(directory, "zarnip")
        shutil.copy2(os.path.join(build, "pristine", "zarnip"), path)
        try:
            with ZarnipTerm(path, copy=False) as t:
                t.wait_text("Escape to Exit", row=1)
                t.wait_for(lambda s: s.text(19, 2).strip() != "", what="a question")
                write(path + ".new", shell)
                os.rename(path + ".new", path)
                t.send("S")
                t.wait_text("Color? Y/N", row=14, col=30)
                # An answer the shell does not hold where the setting would be: a write is due.
                t.send("y" if shell[-TRAILER] == 0 else "n")
                t.wait_text("Could not find .EXE file on disk")
                t.send("x")
                t.wait_exit()
            held += read(path) == shell
        except AssertionError:
            pass
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return ("bash put at the program's path after start-up, then S: message A, bash untouched",
            runs, held, "-")


def attempt(run):
    """Runs run(checks) once: (whether every check held, what run gave, None when it failed
    outright)."""
    checks = Checks()
    try:
        result = run(checks)
    except AssertionError as e:
        checks.failures.append(str(e).splitlines()[0])
        result = None
    return not checks.failures, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--fuzz-runs", type=int, default=200000)
    parser.add_argument("--paste-bytes", type=int, default=1 << 20)
    args = parser.parse_args()
    os.environ.update(ctest_environment(args.build))  # the harness hands them to the program
    exe = os.path.join(args.build, "zarnip")
    rows = []

    before = fresh_settings()
    signals = terminating_signals()
    runs = held = 0
    broken = set()
    for _ in range(args.rounds):
        for signo in signals:
            ok, _ = attempt(lambda checks: hostile.signal_run(exe, signo, checks, before))
            runs += 1
            held += ok
            if not ok:
                broken.add(hostile.signal_name(signo))
    rows.append(("each of the %d terminating signals, terminal given back" % len(signals), runs, held,
                 ", ".join(sorted(broken)) or "-"))

    for what, run in (("stalled terminal", hostile.stalled_run),
                      ("stalled terminal it cannot open again (as after su)",
                       hostile.unreopenable_stalled_run)):
        times = []
        runs = held = 0
        for _ in range(args.rounds):
            for signo in hostile.STOP_SIGNALS:
                ok, elapsed = attempt(lambda checks: run(exe, signo, checks, before))
                runs += 1
                held += ok and elapsed is not None and elapsed < 1.0
                if elapsed is not None:
                    times.append(elapsed)
        note = ("signal to end: min %.2f s, median %.2f s, max %.2f s" %
                (min(times), statistics.median(times), max(times))) if times else "-"
        rows.append(("%s, then SIGTERM/SIGINT/SIGHUP: ended within 1 s, modes back" % what,
                     runs, held, note))

    runs = held = 0
    for _ in range(args.rounds):
        ok, _ = attempt(lambda checks: hostile.reports_run(exe, checks))
        runs += 1
        held += ok
    rows.append(("OSC/DCS/APC reports and mouse clicks, whole and split, in the running quiz",
                 runs, held, "-"))

    fuzz = os.path.join(args.build, "tests", "fuzz", "zarnip_fuzz_keys")
    runs = held = 0
    for seed in range(1, 6):
        r = subprocess.run([fuzz, "--runs", str(args.fuzz_runs), "--seed", str(seed)],
                           capture_output=True, text=True)
        runs += args.fuzz_runs
        held += args.fuzz_runs if r.returncode == 0 else 0
    rows.append(("key decoder properties: split = whole, none pending, no key from a report",
                 runs, held, "each input also split 4 ways, plus a made-up stream"))

    unit = os.path.join(args.build, "tests", "zarnip_tests")
    cases = "ConfigWriter.*:ConfigTest.AFileTheWrite*:ConfigTest.StartUp*:ConfigTest.OnlyTheFileRead*"
    runs = held = 0
    for _ in range(args.rounds):
        r = subprocess.run([unit, "--gtest_filter=" + cases], capture_output=True, text=True)
        runs += 1
        held += r.returncode == 0 and "SKIPPED" not in r.stdout
    rows.append(("colour write identity: owner, group, mode, ACL, capability kept or refused",
                 runs, held, "10 cases a run" + ("" if os.geteuid() == 0 else " (not root: skipped)")))

    rewrites, ends = [], []
    runs = held = 0
    for _ in range(args.rounds):
        ok, result = attempt(lambda checks: hostile.paste_run(exe, checks, args.paste_bytes))
        written, ended = result or (None, None)
        runs += 1
        held += ok and ended is not None and ended < 1.0
        if written is not None:
            rewrites.append(written)
        if ended is not None:
            ends.append(ended)
    note = "rewrites: max %s; first Escape to end: %s" % (
        max(rewrites) if rewrites else "-",
        "max %.2f s" % max(ends) if ends else "never")
    rows.append(("a paste of %d S, then Escape twice: ended within 1 s" % args.paste_bytes,
                 runs, held, note))

    rows += launcher_rows(args.build, args.rounds)
    rows.append(swapped_program_row(args.build, args.rounds))

    for multiplexer in ("screen", "tmux"):
        wrong = []
        runs = held = 0
        for _ in range(args.rounds):
            ok, found = attempt(
                lambda checks: hostile.multiplexer_colours_run(exe, multiplexer, checks))
            runs += 1
            held += ok
            if found is not None:
                wrong.append(found)
        rows.append(("inside %s under COLORTERM=truecolor: the colours of a plain terminal"
                     % multiplexer, runs, held,
                     "cells in other colours: max %d of 2,000" % max(wrong) if wrong else "-"))

    runs = held = 0
    for _ in range(args.rounds):
        for answer, reset in hostile.CURSOR_SHAPE_ANSWERS:
            ok, _ = attempt(
                lambda checks: hostile.cursor_shape_run(exe, answer, reset, checks, before))
            runs += 1
            held += ok
    rows.append(("a terminal reporting its cursor shape (underline, bar, or nothing): put back",
                 runs, held, "a key typed with the answer still counts"))

    print("| attack | runs | held | note |")
    print("|---|---|---|---|")
    for what, runs, held, note in rows:
        print("| %s | %d | %d | %s |" % (what, runs, held, note))


if __name__ == "__main__":
    main()
