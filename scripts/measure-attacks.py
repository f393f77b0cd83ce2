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
  record of 3 GiB beside the copy, ten kinds of damage to the copy (also after a start that
  recorded it as verified, and a change with its time put back), a killed run's temporary copy,
  a rebuild under the same version, intact copies it will not run (their setting kept), a
  directory at the copy's name, the installed program gone or unreadable and a renewal on a
  full disk (the verified copy plays), HOME and XDG_DATA_HOME with escape bytes;
- a shell put at the program's path after start-up, then S, N times: nothing written into it.
"""
import argparse
import json
import os
import pwd
import resource
import shutil
import signal
import stat
import statistics
import subprocess
import sys
import tempfile
import threading
import time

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

    def run(self, as_player=True, cwd=None, file_size_limit=None, **env):
        """The launcher without a terminal: the quiz it starts says it needs one and ends. With
        file_size_limit, no file it writes may grow past that many bytes (a full disk)."""
        full = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        full.update({k: v for k, v in env.items() if v is not None})
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                full[key] = os.environ[key]
        def start():
            if file_size_limit is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past it fails instead
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
            if as_player:
                self.become()
        p = subprocess.Popen([self.launcher], env=full, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             cwd=cwd or self.root, preexec_fn=start)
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


# The launcher's rows on what it keeps and what it says: each takes the install and the row's
# first_run() and repaired(home, copy) and yields (name, held).

def setting_of(path):
    return read(path)[-TRAILER]


def store_monochrome(copy):
    b = bytearray(read(copy))
    b[-TRAILER] = 0
    write(copy, bytes(b))


def untrusted_copies(inst, first_run, repaired):
    """Intact copies it will not run: replaced, the monochrome setting kept where one byte of
    the old file can be read, never through a link."""
    def second_name(copy):
        os.link(copy, copy + ".second")

    def linked(copy):
        os.rename(copy, copy + ".elsewhere")
        os.symlink(copy + ".elsewhere", copy)

    kinds = [("a second name", second_name, 0), ("mode 000", lambda c: os.chmod(c, 0), 0),
             ("a link to it", linked, 1)]
    if os.getuid() == 0:
        kinds.append(("root's", lambda c: os.chown(c, 0, 0), 0))
    for name, change, want in kinds:
        home, data, copy, ok = first_run()
        store_monochrome(copy)
        inst.own(data)
        change(copy)
        yield name, ok and repaired(home, copy) and setting_of(copy) == want


def cut_by_one(inst, first_run, repaired):
    """A monochrome copy cut by its last byte after a start that recorded it: renewed in the
    installed program's colour, not in the byte that now stands where the setting was."""
    home, data, copy, ok = recorded_run(inst, first_run)
    store_monochrome(copy)
    write(copy, read(copy)[:-1])
    inst.own(data)
    yield None, ok and repaired(home, copy) and setting_of(copy) == setting_of(inst.installed)


def directory_at_copy(inst, first_run, repaired):
    home = inst.fresh_home()
    data = os.path.join(home, ".local", "share", "zarnip")
    os.makedirs(os.path.join(data, "zarnip"))
    os.chmod(data, 0o700)
    inst.own(os.path.join(home, ".local"))
    code, err = inst.run(HOME=home)
    yield None, code == 1 and "zarnip is a directory" in err


def recorded_run(inst, first_run):
    """A first run, then one that compares and records the copy as verified."""
    home, data, copy, ok = first_run()
    time.sleep(0.2)  # files changed within 0.1 s of a start are not recorded
    code, err = inst.run(HOME=home)
    return home, data, copy, ok and inst.played(code, err) and \
        os.path.exists(os.path.join(data, "verified"))


def verified_copy_plays(inst, first_run, repaired):
    """The installed program unreadable (0711, as another user) or gone, or the renewal cannot
    be written (files limited to 1000 bytes, as on a full disk): the copy last verified plays,
    saying why."""
    losses = [("gone", lambda: os.rename(inst.installed, inst.installed + ".away"),
               lambda: os.rename(inst.installed + ".away", inst.installed), {})]
    if os.getuid() == 0:
        losses.append(("0711", lambda: os.chmod(inst.installed, 0o711),
                       lambda: os.chmod(inst.installed, 0o755), {}))
    original = read(inst.installed)
    renewed = original[:-1] + bytes([original[-1] ^ 1])  # new data, as an upgrade brings
    losses.append(("a full disk", lambda: write(inst.installed, renewed),
                   lambda: write(inst.installed, original), {"file_size_limit": 1000}))
    for name, take, give, limit in losses:
        home, data, copy, ok = recorded_run(inst, first_run)
        before = read(copy)
        take()
        try:
            code, err = inst.run(HOME=home, **limit)
        finally:
            give()
        yield name, ok and inst.played(code, err) and "playing your copy" in err and \
            read(copy) == before


def escaped_messages(inst, first_run, repaired):
    """HOME and XDG_DATA_HOME with control bytes: the messages show them escaped."""
    code, err = inst.run(HOME="rel\x1b[2J\x07")
    yield "HOME", code == 1 and "rel\\x1b[2J\\x07" in err and "\x1b" not in err
    locked = tempfile.mkdtemp(dir=inst.root)
    where = os.path.join(locked, "data\x1b]0;title\x07")
    os.chmod(locked, 0o555)
    code, err = inst.run(HOME=inst.fresh_home(), XDG_DATA_HOME=where)
    yield "XDG_DATA_HOME", code == 1 and "data\\x1b]0;title\\x07" in err and "\x1b" not in err


def damaged_after_record(inst, first_run, repaired):
    """The kinds of damage, each after a start that recorded the copy as verified; and a copy
    changed with its modification time put back."""
    def put_back(path):
        st = os.stat(path)
        b = bytearray(read(path))
        b[100] ^= 0x55
        write(path, bytes(b))
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))

    for name, change in damage_kinds() + [("changed, its time put back", put_back)]:
        home, data, copy, ok = recorded_run(inst, first_run)
        change(copy)
        if os.getuid() == 0:
            inst.own(data)
        yield name, ok and repaired(home, copy)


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

        def huge_record():
            home, data, copy, ok = first_run()
            with open(os.path.join(data, "verified"), "wb") as f:
                f.truncate(3 << 30)
            ok = ok and repaired(home, copy)
            largest.append(inst.resident_mb)
            yield None, ok and inst.resident_mb < 256
        row("launcher: a record of 3 GiB beside the copy, played in under 256 MB", huge_record)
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
                home, copy, lambda: set(os.listdir(data)) - {"verified"} == {"zarnip"})
        row("launcher: the temporary copy of a killed first run (no version file either)", stale)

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

        for what, attack in (
                ("ten kinds of damage and a change with its time put back, each after a start "
                 "that recorded the copy: repaired", damaged_after_record),
                ("an intact copy it will not run (a second name, mode 000, root's; a link): "
                 "replaced, monochrome kept (not through the link)", untrusted_copies),
                ("a monochrome copy cut by its last byte after a recorded start: the installed "
                 "setting, not the byte now there", cut_by_one),
                ("a directory at the copy's name: refused, saying so", directory_at_copy),
                ("the installed program gone or unreadable (0711), a renewal on a full disk: "
                 "the verified copy plays, saying why", verified_copy_plays),
                ("HOME and XDG_DATA_HOME with escape bytes: shown escaped", escaped_messages)):
            row("launcher: " + what, lambda attack=attack: attack(inst, first_run, repaired))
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
