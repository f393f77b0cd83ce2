#!/usr/bin/python3
"""Runs the attacks from outside on the real program many times and prints a table: attack,
runs, held, before, after. A run holds when every check of it passes (the runs are in
tests/kit/attacks.py); "after" is what the runs of BUILD_DIR gave, "before" what those of
--before OLD_BUILD_DIR gave (held of runs, and the figures), for a change measured against the
build it changes.

    scripts/measure-attacks.py [BUILD_DIR] [--before OLD_BUILD_DIR] [--rounds N]
                               [--only WORD] [--fuzz-runs M] [--paste-bytes B]

--only runs the rows whose attack holds WORD. The program runs with the environment ctest gives
the end-to-end tests of that build (on a sanitizer build, its ASAN_OPTIONS and UBSAN_OPTIONS).
Each row is one entry of ATTACKS: what it tries, its trials (each run N times, or once for the
rows that count their own runs), what must also hold of a trial's figure, and how the figures
read.
"""
import argparse
import json
import os
import pwd
import random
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
from kit.install import read, stage_install, trailer_size  # noqa: E402
from kit.term import ZarnipTerm, fresh_settings, terminating_signals  # noqa: E402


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


def write(path, data, mode=0o755):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


class Install:
    """The build installed under a staging root, and a player: `nobody` when we are root."""

    def __init__(self, build):
        self.root = tempfile.mkdtemp(prefix="zarnip-attacks-")
        os.chmod(self.root, 0o755)
        _, self.launcher, self.installed = stage_install(build, self.root)
        if os.getuid() == 0:
            pw = pwd.getpwnam("nobody")
            self.uid, self.gid = pw.pw_uid, pw.pw_gid
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self.marker = os.path.join(self.root, "planted-ran")
        self.planted = ("#!/bin/sh\ntouch %s\n" % self.marker).encode()
        self.resident_mb = 0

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

    def first_run(self):
        """A player's first run: (home, data directory, copy, whether it played)."""
        home = self.fresh_home()
        code, err = self.run(HOME=home)
        data = os.path.join(home, ".local", "share", "zarnip")
        return home, data, os.path.join(data, "zarnip"), self.played(code, err)

    def repaired(self, home, copy, trailer):
        """A run after damage: it played, and the copy is the installed program again."""
        code, err = self.run(HOME=home)
        st = os.lstat(copy) if os.path.lexists(copy) else None
        return self.played(code, err) and st is not None and stat.S_ISREG(st.st_mode) and \
            st.st_mode & 0o7022 == 0 and st.st_mode & 0o100 and st.st_nlink == 1 and \
            same_program(read(copy), read(self.installed), trailer)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def same_program(copy, installed, trailer):
    """The copy is the installed program apart from its colour setting, which is a Boolean."""
    at = len(installed) - trailer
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


class Target:
    """The build the attacks run on, and what its rows share (its staged install, made at the
    first launcher row)."""

    def __init__(self, build, args):
        self.build, self.args = build, args
        self.exe = os.path.join(build, "zarnip")
        self.trailer = trailer_size(build)
        self.before = fresh_settings()
        self.figures_seen = []  # one a round of the mutated entries: each round its own seed
        self._install = None

    @property
    def install(self):
        if self._install is None:
            self._install = Install(self.build)
        return self._install

    def close(self):
        if self._install is not None:
            self._install.close()


class Tally:
    """What a trial that counts its own runs gives (each quiz of a trial that starts ten, say)."""

    def __init__(self, runs, held, figure=None):
        self.runs, self.held, self.figure = runs, held, figure


class Attack:
    """One row. trials(target) yields (name, run): run(checks) tries the attack once, adds what
    went wrong to checks and may give a figure (or a Tally); held(figure) must also hold. note(figures) says
    what the figures were. A trial of a row with once=True counts as weight(target) runs and
    is not repeated each round."""

    def __init__(self, what, trials, held=None, note=None, once=False, weight=None):
        self.what, self.trials = what, trials
        self.held = held or (lambda figure: True)
        self.note = note or (lambda figures: None)
        self.once, self.weight = once, weight or (lambda target: 1)


def attempt(run):
    """Runs run(checks) once: (what went wrong, what run gave, None when it failed outright)."""
    checks = Checks()
    try:
        result = run(checks)
    except AssertionError as e:
        checks.failures.append(str(e).splitlines()[0])
        result = None
    return checks.failures, result


def measure(attack, target):
    """(runs, held, note) of the attack on target."""
    runs = held = 0
    figures, broken = [], set()
    for _ in range(1 if attack.once else target.args.rounds):
        for name, run in attack.trials(target):
            failures, figure = attempt(run)
            ok = not failures
            weight = attack.weight(target)
            if isinstance(figure, Tally):
                runs += figure.runs
                held += figure.held
                figure = figure.figure
            else:
                ok = ok and figure is not False and attack.held(figure)
                runs += weight
                held += weight if ok else 0
            if figure is not None and figure is not False:
                figures.append(figure)
            if not ok:
                broken.add(name or (failures[0][:70] if failures else "a figure out of bounds"))
    note = attack.note(figures) or ""
    if broken:
        named = sorted(broken)
        more = " and %d more" % (len(named) - 3) if len(named) > 3 else ""
        note = "; ".join(filter(None, [note, "failed: " + ", ".join(named[:3]) + more]))
    return runs, held, note or "-"


# -- the runs of the rows ---------------------------------------------------------------------

def seconds(figures, what="signal to end"):
    if not figures:
        return "-"
    return "%s: min %.3f s, median %.3f s, max %.3f s" % (
        what, min(figures), statistics.median(figures), max(figures))


def signal_trials(target):
    for signo in terminating_signals():
        yield hostile.signal_name(signo), \
            lambda checks, signo=signo: hostile.signal_run(target.exe, signo, checks, target.before)


def stalled_trials(run):
    def trials(target):
        for signo in hostile.STOP_SIGNALS:
            yield hostile.signal_name(signo), \
                lambda checks, signo=signo: run(target.exe, signo, checks, target.before)
    return trials


def fuzz_trials(target):
    fuzz = os.path.join(target.build, "tests", "fuzz", "zarnip_fuzz_keys")
    for seed in range(1, 6):
        def run(checks, seed=seed):
            r = subprocess.run([fuzz, "--runs", str(target.args.fuzz_runs), "--seed", str(seed)],
                               capture_output=True, text=True)
            checks.equal(r.returncode, 0, "seed %d" % seed)
        yield "seed %d" % seed, run


def identity_trials(target):
    unit = os.path.join(target.build, "tests", "zarnip_tests")
    cases = "ConfigWriter.*:ConfigTest.AFileTheWrite*:ConfigTest.StartUp*:ConfigTest.OnlyTheFileRead*"

    def run(checks):
        r = subprocess.run([unit, "--gtest_filter=" + cases], capture_output=True, text=True)
        checks.true(r.returncode == 0 and "SKIPPED" not in r.stdout, "the unit tests")
    yield None, run


def paste_trials(target):
    yield None, lambda checks: hostile.paste_run(target.exe, checks, target.args.paste_bytes)


def paste_note(figures):
    rewrites = [w for w, _ in figures if w is not None]
    ends = [e for _, e in figures if e is not None]
    return "rewrites: max %s; first Escape to end: %s" % (
        max(rewrites) if rewrites else "-", "max %.2f s" % max(ends) if ends else "never")


def launcher_row(what, attack, note=None):
    """A row on the installed launcher: attack(install, target) yields (name, ok) or (name, ok,
    figure)."""
    def trials(target):
        for name, ok, *figure in attack(target.install, target):
            def run(checks, name=name, ok=ok, figure=figure):
                checks.true(ok, name or what)
                return figure[0] if figure else None
            yield name, run
    return Attack("launcher: " + what, trials, note=note)


def shared_dir(inst, target):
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


def foreign_home(inst, target):
    home = inst.fresh_home()
    # Root with the player's HOME; not root, the caller with root's /.
    code, _ = inst.run(as_player=False, HOME=home if os.getuid() == 0 else "/")
    yield None, code == 1 and not os.path.exists(os.path.join(home, ".local"))


def relative_home(inst, target):
    where = inst.fresh_home()  # a current directory the player may write
    code, _ = inst.run(HOME="rel", cwd=where)
    yield None, code == 1 and not os.path.exists(os.path.join(where, "rel"))


def huge_record(inst, target):
    home, data, copy, ok = inst.first_run()
    with open(os.path.join(data, "verified"), "wb") as f:
        f.truncate(3 << 30)
    ok = ok and inst.repaired(home, copy, target.trailer)
    yield None, ok and inst.resident_mb < 256, inst.resident_mb


def damaged(inst, target):
    for name, change in damage_kinds():
        home, data, copy, ok = inst.first_run()
        change(copy)
        if os.getuid() == 0:
            inst.own(data)
        yield name, ok and inst.repaired(home, copy, target.trailer)


def stale(inst, target):
    home, data, copy, ok = inst.first_run()
    write(os.path.join(data, ".zarnip-Ab3dE9"), b"half a copy")
    if os.getuid() == 0:
        inst.own(data)
    yield None, ok and inst.repaired(home, copy, target.trailer) and \
        set(os.listdir(data)) - {"verified"} == {"zarnip"}


def rebuild(inst, target):
    home, data, copy, ok = inst.first_run()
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
        yield None, ok and inst.repaired(home, copy, target.trailer)
    finally:
        write(inst.installed, original)


# What the launcher keeps and says: intact copies it will not run, a copy cut after a start
# that recorded it, a directory at the copy's name, the copy last verified played, escaped
# messages, damage after a recorded start.

def store_monochrome(copy, trailer):
    b = bytearray(read(copy))
    b[-trailer] = 0
    write(copy, bytes(b))


def untrusted_copies(inst, target):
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
        home, data, copy, ok = inst.first_run()
        store_monochrome(copy, target.trailer)
        inst.own(data)
        change(copy)
        yield name, ok and inst.repaired(home, copy, target.trailer) and \
            read(copy)[-target.trailer] == want


def recorded_run(inst):
    """A first run, then one that compares and records the copy as verified."""
    home, data, copy, ok = inst.first_run()
    time.sleep(0.2)  # files changed within 0.1 s of a start are not recorded
    code, err = inst.run(HOME=home)
    return home, data, copy, ok and inst.played(code, err) and \
        os.path.exists(os.path.join(data, "verified"))


def cut_by_one(inst, target):
    """A monochrome copy cut by its last byte after a start that recorded it: renewed in the
    installed program's colour, not in the byte that now stands where the setting was."""
    home, data, copy, ok = recorded_run(inst)
    store_monochrome(copy, target.trailer)
    write(copy, read(copy)[:-1])
    inst.own(data)
    yield None, ok and inst.repaired(home, copy, target.trailer) and \
        read(copy)[-target.trailer] == read(inst.installed)[-target.trailer]


def directory_at_copy(inst, target):
    home = inst.fresh_home()
    data = os.path.join(home, ".local", "share", "zarnip")
    os.makedirs(os.path.join(data, "zarnip"))
    os.chmod(data, 0o700)
    inst.own(os.path.join(home, ".local"))
    code, err = inst.run(HOME=home)
    yield None, code == 1 and "zarnip is a directory" in err


def verified_copy_plays(inst, target):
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
        home, data, copy, ok = recorded_run(inst)
        before = read(copy)
        take()
        try:
            code, err = inst.run(HOME=home, **limit)
        finally:
            give()
        yield name, ok and inst.played(code, err) and "playing your copy" in err and \
            read(copy) == before


def escaped_messages(inst, target):
    """HOME and XDG_DATA_HOME with control bytes: the messages show them escaped."""
    code, err = inst.run(HOME="rel\x1b[2J\x07")
    yield "HOME", code == 1 and "rel\\x1b[2J\\x07" in err and "\x1b" not in err
    locked = tempfile.mkdtemp(dir=inst.root)
    where = os.path.join(locked, "data\x1b]0;title\x07")
    os.chmod(locked, 0o555)
    code, err = inst.run(HOME=inst.fresh_home(), XDG_DATA_HOME=where)
    yield "XDG_DATA_HOME", code == 1 and "data\\x1b]0;title\\x07" in err and "\x1b" not in err


def damaged_after_record(inst, target):
    """The kinds of damage, each after a start that recorded the copy as verified; and a copy
    changed with its modification time put back."""
    def put_back(path):
        st = os.stat(path)
        b = bytearray(read(path))
        b[100] ^= 0x55
        write(path, bytes(b))
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))

    for name, change in damage_kinds() + [("changed, its time put back", put_back)]:
        home, data, copy, ok = recorded_run(inst)
        change(copy)
        if os.getuid() == 0:
            inst.own(data)
        yield name, ok and inst.repaired(home, copy, target.trailer)


def swapped_program_trials(target):
    """A shell put at the program's path after start-up: S must not write into it."""
    def run(checks):
        shell = read("/bin/bash")
        directory = tempfile.mkdtemp(prefix="zarnip-swap-")
        path = os.path.join(directory, "zarnip")
        shutil.copy2(target.exe, path)
        try:
            with ZarnipTerm(path, copy=False) as t:
                t.wait_text("Escape to Exit", row=1)
                t.wait_for(lambda s: s.text(19, 2).strip() != "", what="a question")
                write(path + ".new", shell)
                os.rename(path + ".new", path)
                t.send("S")
                t.wait_text("Color? Y/N", row=14, col=30)
                # An answer the shell does not hold where the setting would be: a write is due.
                t.send("y" if shell[-target.trailer] == 0 else "n")
                t.wait_text("Could not find .EXE file on disk")
                t.send("x")
                t.wait_exit()
            checks.true(read(path) == shell, "bash untouched")
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    yield None, run


def multiplexer_trials(multiplexer):
    def trials(target):
        yield None, lambda checks: hostile.multiplexer_colours_run(target.exe, multiplexer, checks)
    return trials


def sibling_trials(quizzes, apart):
    def trials(target):
        def run(checks):
            refused = hostile.sibling_saves_run(target.exe, checks, quizzes, apart)
            return Tally(quizzes, quizzes - refused if refused is not None else 0, refused)
        yield None, run
    return trials


def renewed_copy_trials(target):
    """A quiz started by the launcher, its copy renewed by another start of the launcher (the
    copy was found writable by others), then S in the quiz: the choice is stored."""
    inst = target.install

    def run(checks):
        home, data, copy, ok = inst.first_run()
        checks.true(ok, "the first run played")
        env = {"HOME": home, "XDG_DATA_HOME": None}
        with ZarnipTerm(inst.launcher, copy=False, env=env, before_exec=inst.become) as t:
            hostile.wait_for_question(t)
            os.chmod(copy, 0o777)
            inode = os.stat(copy).st_ino
            code, err = inst.run(HOME=home)
            checks.true(inst.played(code, err) and os.stat(copy).st_ino != inode,
                        "the copy renewed while the quiz runs")
            checks.true(hostile.save_colour(t, "n"), "S then N: no message A")
            checks.equal(read(copy)[-target.trailer], 0, "monochrome stored in the renewed copy")
    yield None, run


def packer_field_trials(target):
    """A 20 MiB name in points.tsv: the packer refuses it in one short line that says the
    field's length. Gives the bytes of its message."""
    def run(checks):
        data = tempfile.mkdtemp(prefix="zarnip-packer-")
        try:
            shutil.copytree(os.path.join(ROOT, "data"), data, dirs_exist_ok=True)
            path = os.path.join(data, "points.tsv")
            rows = read(path).split(b"\n")
            name, rest = rows[1].split(b"\t", 1)
            rows[1] = b"x" * (20 << 20) + b"\t" + rest
            write(path, b"\n".join(rows), 0o644)
            r = subprocess.run([os.path.join(target.build, "tools", "zarnip_pack"), "pack", data,
                                os.path.join(data, "out")], capture_output=True)
            checks.equal(r.returncode, 1, "the packer refuses it")
            checks.true(len(r.stderr) < 400, "a message of %d bytes" % len(r.stderr))
            checks.true(b"(20971520 bytes)" in r.stderr, "the field's length said")
            return len(r.stderr)
        finally:
            shutil.rmtree(data, ignore_errors=True)
    yield None, run


def multiplexer_shape_trials(target):
    for multiplexer in ("screen", "tmux"):
        yield multiplexer, lambda checks, m=multiplexer: hostile.multiplexer_shape_run(target.exe, m, checks)


def late_answer_trials(target):
    yield None, lambda checks: hostile.late_answer_run(target.exe, checks)


def silent_escape_trials(target):
    yield None, lambda checks: hostile.silent_escape_run(target.exe, checks)


def mutated_terminfo_trials(target):
    """Fifty runs a round, each under an entry with other random bytes changed."""
    rng = random.Random(len(target.figures_seen))
    target.figures_seen.append(None)
    for n in range(50):
        yield "run %d" % n, lambda checks: hostile.mutated_terminfo_run(target.exe, checks, rng)


def cursor_shape_trials(target):
    for answer, reset in hostile.CURSOR_SHAPE_ANSWERS:
        yield repr(answer), lambda checks, answer=answer, reset=reset: hostile.cursor_shape_run(
            target.exe, answer, reset, checks, target.before)


# What the program claims for a stalled terminal: the end within half a second of a stop signal.
STOP_CLAIM_S = 0.5

ATTACKS = [
    Attack("each of the terminating signals, terminal given back", signal_trials),
    Attack("stalled terminal, then SIGTERM/SIGINT/SIGHUP: ended within 0.5 s, modes back",
           stalled_trials(hostile.stalled_run), held=lambda s: s is not None and s <= STOP_CLAIM_S,
           note=seconds),
    Attack("stalled terminal it cannot open again (as after su), then SIGTERM/SIGINT/SIGHUP: "
           "ended within 0.5 s, modes back", stalled_trials(hostile.unreopenable_stalled_run),
           held=lambda s: s is not None and s <= STOP_CLAIM_S, note=seconds),
    Attack("OSC/DCS/APC reports (7-bit and 8-bit) and mouse clicks, whole and split, in the running quiz",
           lambda target: [(None, lambda checks: hostile.reports_run(target.exe, checks))]),
    Attack("key decoder properties: split = whole, none pending, no key from a report",
           fuzz_trials, once=True, weight=lambda target: target.args.fuzz_runs,
           note=lambda figures: "each input also split 4 ways, plus a made-up stream"),
    Attack("colour write identity: owner, group, mode, ACL, capability kept or refused",
           identity_trials,
           note=lambda figures: "10 cases a run" + ("" if os.geteuid() == 0 else " (not root: skipped)")),
    Attack("a paste of S (1 MiB by default), then Escape twice: ended within 1 s", paste_trials,
           held=lambda f: f[1] is not None and f[1] < 1.0, note=paste_note),
    launcher_row("script planted in a shared data directory (777, 770): refused, not run", shared_dir),
    launcher_row("run as root with a user's HOME (sudo without -H): refused, nothing made",
                 foreign_home,
                 note=lambda figures: None if os.getuid() == 0 else "not root: the caller with HOME=/"),
    launcher_row("a relative HOME: refused, nothing made", relative_home),
    launcher_row("a record of 3 GiB beside the copy, played in under 256 MB", huge_record,
                 note=lambda figures: "largest run: %d MB resident" % max(figures) if figures else None),
    launcher_row("ten kinds of damage to the copy, repaired", damaged),
    launcher_row("ten kinds of damage and a change with its time put back, each after a start "
                 "that recorded the copy: repaired", damaged_after_record),
    launcher_row("the temporary copy of a killed first run (no version file either)", stale),
    launcher_row("a rebuild under the same version reaches the player", rebuild),
    launcher_row("an intact copy it will not run (a second name, mode 000, root's; a link): "
                 "replaced, monochrome kept (not through the link)", untrusted_copies),
    launcher_row("a monochrome copy cut by its last byte after a recorded start: the installed "
                 "setting, not the byte now there", cut_by_one),
    launcher_row("a directory at the copy's name: refused, saying so", directory_at_copy),
    launcher_row("the installed program gone or unreadable (0711), a renewal on a full disk: the "
                 "verified copy plays, saying why", verified_copy_plays),
    launcher_row("HOME and XDG_DATA_HOME with escape bytes: shown escaped", escaped_messages),
    Attack("bash put at the program's path after start-up, then S: message A, bash untouched",
           swapped_program_trials),
    Attack("two quizzes on one file, each saving in turn: every choice stored, no message A",
           sibling_trials(2, 0.1), note=lambda figures: "refused: %d" % sum(figures)),
    Attack("ten quizzes on one file started 100 ms apart, each saving: every choice stored",
           sibling_trials(10, 0.1), note=lambda figures: "refused: %d" % sum(figures)),
    Attack("launcher: the copy renewed while a quiz runs, then S: the choice stored",
           renewed_copy_trials),
    Attack("packer: a name of 20 MiB in points.tsv: refused in one line with its length",
           packer_field_trials, note=lambda figures: "message: max %d bytes" % max(figures) if figures else None),
    Attack("inside screen under COLORTERM=truecolor: the colours of a plain terminal",
           multiplexer_trials("screen"),
           note=lambda figures: "cells in other colours: max %d of 2,000" % max(figures) if figures else None),
    Attack("inside tmux under COLORTERM=truecolor: the colours of a plain terminal",
           multiplexer_trials("tmux"),
           note=lambda figures: "cells in other colours: max %d of 2,000" % max(figures) if figures else None),
    Attack("a terminal reporting its cursor shape (underline, bar, or only its attributes): put back, "
           "or left alone", cursor_shape_trials,
           note=lambda figures: "a key typed with the answer still counts"),
    Attack("a terminal that says nothing of its cursor (pyte): the shape left alone, Escape after "
           "the first question at the prompt within 60 ms", silent_escape_trials,
           held=lambda s: s is not None and s <= 0.060,
           note=lambda figures: seconds(figures, "Escape to the end")),
    Attack("inside screen and inside tmux (TERM=tmux-256color): the outer terminal's cursor shape "
           "left alone", multiplexer_shape_trials,
           note=lambda figures: "shapes set: max %d" % max(figures) if figures else None),
    Attack("Escape, then the answers 150 ms after the question in two pieces: nothing left for "
           "the shell", late_answer_trials, note=lambda figures: seconds(figures, "Escape to the end")),
    Attack("terminfo entries with 8 random bytes changed: no crash, no sanitizer report",
           mutated_terminfo_trials,
           note=lambda figures: "drew the first frame: %d of %d" % (sum(figures), len(figures))),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--before", help="the build to compare with (the one before the change)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", help="run only the rows whose attack holds this text")
    parser.add_argument("--fuzz-runs", type=int, default=200000)
    parser.add_argument("--paste-bytes", type=int, default=1 << 20)
    args = parser.parse_args()
    os.environ.update(ctest_environment(args.build))  # the harness hands them to the program
    after = Target(args.build, args)
    before = Target(args.before, args) if args.before else None
    print("| attack | runs | held | before | after |")
    print("|---|---|---|---|---|")
    try:
        for attack in ATTACKS:
            if args.only and args.only not in attack.what:
                continue
            was = "-"
            if before:
                runs, held, note = measure(attack, before)
                was = "%d of %d held; %s" % (held, runs, note)
            runs, held, note = measure(attack, after)
            print("| %s | %d | %d | %s | %s |" % (attack.what, runs, held, was, note), flush=True)
    finally:
        after.close()
        if before:
            before.close()


if __name__ == "__main__":
    main()
