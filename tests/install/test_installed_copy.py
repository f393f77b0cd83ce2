#!/usr/bin/env python3
"""The install as an ordinary user meets it: `cmake --install` into a staging root, then the
installed `zarnip` (the launcher) run in a pseudo-terminal by an unprivileged user (`nobody`
with a temporary HOME when the test runs as root). First run makes the user's copy, S then N
stores monochrome in it, a second run keeps it, an upgrade (a copy made by an older version)
replaces the copy and keeps the setting; a missing HOME and an unwritable data directory are
refused with a message; the uninstall takes away every file it put in place. The installed
programs are stripped, the launcher in games/ and the program in libexec/zarnip/. With dpkg-dev
on the machine, packaging/make-deb.sh builds the Debian package of the same tree.

    test_installed_copy.py BUILD_DIR CMAKE
"""

import glob
import gzip
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.install import read, stage_install, trailer_size  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402

# The head of the ELF note that holds the build id (GNU, 20 bytes, type 3).
BUILD_ID_NOTE = b"\x04\x00\x00\x00\x14\x00\x00\x00\x03\x00\x00\x00GNU\x00"
BLUE, BLACK = 1, 0
BUILD, CMAKE = sys.argv[1], sys.argv[2]
TRAILER = trailer_size(BUILD)
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# What the install lays out under its prefix.
INSTALLED = ("games/zarnip", "libexec/zarnip/zarnip", "share/man/man6/zarnip.6.gz",
             "share/doc/zarnip/README.md", "share/doc/zarnip/copyright",
             "share/doc/zarnip/changelog.gz", "share/applications/zarnip.desktop",
             "share/metainfo/invalid.zarnip.zarnip.metainfo.xml",
             "share/icons/hicolor/scalable/apps/zarnip.svg",
             "share/icons/hicolor/16x16/apps/zarnip.png",
             "share/icons/hicolor/256x256/apps/zarnip.png")


class Player:
    """Who plays: `nobody` with a HOME of its own when we are root, else ourselves."""

    def __init__(self, root):
        self.home = os.path.join(root, "home")
        os.mkdir(self.home, 0o755)
        if os.getuid() == 0:
            pw = pwd.getpwnam("nobody")
            self.uid, self.gid = pw.pw_uid, pw.pw_gid
            os.chown(self.home, self.uid, self.gid)
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self.data = os.path.join(self.home, ".local", "share", "zarnip")

    def become(self):
        if os.getuid() != self.uid:
            os.setgroups([])
            os.setgid(self.gid)
            os.setuid(self.uid)

    def env(self, **more):
        env = {"HOME": self.home, "XDG_DATA_HOME": None}
        env.update(more)
        return env

    def run(self, program, args=(), **env):
        """Runs program to its end without a terminal; returns (exit code, stdout, stderr)."""
        full = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        full.update({k: v for k, v in self.env(**env).items() if v is not None})
        p = subprocess.run([program, *args], env=full, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, preexec_fn=self.become, timeout=20)
        return p.returncode, p.stdout, p.stderr

    def play(self, program, **env):
        return ZarnipTerm(program, copy=False, env=self.env(**env), before_exec=self.become)


def started(t):
    t.wait_text("Escape to Exit", row=1)
    t.wait_for(lambda s: s.text(19, 2).strip() != "", what="a question on row 19")
    t.settle()


def keeps_symbols():
    """True for the debug, sanitizer and fuzzing builds, which ship their programs unstripped
    (the build says so in its package.conf)."""
    with open(os.path.join(BUILD, "package.conf")) as f:
        return "keep_symbols=1\n" in f.read().splitlines(keepends=True)


def sections(path):
    """The names of an ELF file's sections, as readelf lists them."""
    out = subprocess.run(["readelf", "-SW", path], capture_output=True, text=True, check=True).stdout
    return {line.split("]", 1)[1].split()[0] for line in out.splitlines()
            if line.strip().startswith("[") and "]" in line and line.split("]", 1)[1].split()}


def test_the_installed_quiz_keeps_each_users_setting_in_their_own_copy(_):
    checks = Checks()
    root = tempfile.mkdtemp(prefix="zarnip-install-e2e-")
    os.chmod(root, 0o755)
    try:
        stage, launcher, installed = stage_install(BUILD, root, CMAKE)
        checks.equal((launcher, installed), (os.path.join(stage, "usr/games/zarnip"),
                                             os.path.join(stage, "usr/libexec/zarnip/zarnip")),
                     "the launcher in games/, the program in libexec/zarnip/")
        for f in INSTALLED:
            checks.true(os.path.isfile(os.path.join(stage, "usr", f)), "installed: " + f)
        checks.true(read(installed) == read(os.path.join(BUILD, "pristine", "zarnip")),
                    "the installed program is the packed build, set to colour")
        if shutil.which("readelf") and not keeps_symbols():
            for f in (launcher, installed):
                found = sections(f)
                checks.true(".symtab" not in found and ".debug_info" not in found
                            and ".gnu_debuglink" in found, "stripped, with a debuglink: %s" % f)
        man = read(os.path.join(stage, "usr/share/man/man6/zarnip.6.gz"))
        checks.equal((man[3] & 0x08, man[4:8]), (0, bytes(4)), "the man page's gzip: no name, no time")
        checks.true(gzip.decompress(man) == read(os.path.join(BUILD, "zarnip.6")), "the man page")
        player = Player(root)
        copy = os.path.join(player.data, "zarnip")

        # 1. --version and --help (-V, -h) answer without making a copy.
        code, out, _ = player.run(launcher, ["--version"])
        checks.equal((code, out), (0, "zarnip 1.01\n"), "zarnip --version")
        code, out, _ = player.run(launcher, ["--help"])
        checks.true(code == 0 and out.startswith("Usage: zarnip"), "zarnip --help: %r" % out[:40])
        checks.equal(player.run(launcher, ["-V"])[:2], (0, "zarnip 1.01\n"), "zarnip -V")
        checks.equal(player.run(launcher, ["-h"])[:2], (0, out), "zarnip -h")
        checks.true(not os.path.exists(player.data), "no copy made for the help or the version")

        # 2. First run: the copy is made, colour as installed; S then N stores monochrome.
        with player.play(launcher) as t:
            started(t)
            checks.equal(t.cell(1, 20).bg, BLUE, "first run: colour")
            checks.true(read(copy) == read(installed), "first run: the copy is the installed program")
            st = os.stat(copy)
            checks.equal((st.st_uid, st.st_mode & 0o777), (player.uid, 0o755), "the copy's owner and mode")
            checks.true(not os.path.exists(os.path.join(player.data, "version")), "no version file")
            t.send("S")
            t.wait_text("Color? Y/N", row=14, col=30)
            t.send("N")
            t.wait_for(lambda s: "KELVO" not in s.row_text(12), what="the quiz screen back")
            t.settle()
            checks.equal(t.cell(1, 20).bg, BLACK, "after N: monochrome")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "first run: exit code")
        checks.equal(read(copy)[-TRAILER], 0, "monochrome stored in the user's copy")
        checks.equal(read(installed)[-TRAILER], 1, "the installed program is untouched")

        # 3. Second run: still monochrome.
        with player.play(launcher) as t:
            started(t)
            checks.equal(t.cell(1, 20).bg, BLACK, "second run: monochrome kept")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "second run: exit code")

        # 4. Upgrade: a copy made by an older version (one of its unused configuration bytes
        # different, and the version file earlier launchers wrote beside it) is replaced by the
        # installed 1.01, monochrome kept; the version file goes.
        old = bytearray(read(copy))
        old[-TRAILER + 1] ^= 1
        with open(copy, "wb") as f:
            f.write(old)
        with open(os.path.join(player.data, "version"), "w") as f:
            f.write("1.00\n")
        with player.play(launcher) as t:
            started(t)
            checks.equal(t.cell(1, 20).bg, BLACK, "after the upgrade: monochrome kept")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "after the upgrade: exit code")
        want = bytearray(read(installed))
        want[-TRAILER] = 0
        checks.true(read(copy) == bytes(want), "after the upgrade: the installed program, colour byte kept")
        checks.equal(own_files(player.data), ["zarnip"], "nothing left behind")

        # 5. Nowhere to keep a copy: a clear message and exit code 1.
        code, out, err = player.run(launcher, [], HOME=None)
        checks.equal(code, 1, "no HOME: exit code")
        checks.true("HOME is not set" in err, "no HOME: message %r" % err)
        locked = os.path.join(root, "locked")
        os.mkdir(locked, 0o555)
        code, out, err = player.run(launcher, [], XDG_DATA_HOME=locked)
        checks.equal(code, 1, "unwritable data directory: exit code")
        checks.true(("cannot create %s/zarnip" % locked) in err and "Permission denied" in err,
                    "unwritable data directory: message %r" % err)
        code, out, err = player.run(launcher, [], HOME="rel\x1b[2J")
        checks.true(code == 1 and "HOME is rel\\x1b[2J," in err and "\x1b" not in err,
                    "a HOME with an escape byte, shown escaped: %r" % err)

        # 6. The uninstall takes every installed file and the folders the install made, not
        # the folders that were there before.
        manifest = os.path.join(BUILD, "install_manifest_Unspecified.txt")
        subprocess.run([CMAKE, "-DMANIFEST=" + manifest, "-P",
                        os.path.join(SOURCE, "packaging", "uninstall.cmake")],
                       env=dict(os.environ, DESTDIR=stage), check=True, stdout=subprocess.DEVNULL)
        left = sorted(os.path.relpath(os.path.join(top, name), stage)
                      for top, dirs, files in os.walk(stage) for name in files)
        checks.equal(left, [], "after the uninstall: no file left")
        folders = sorted(os.path.relpath(top, stage) for top, _, _ in os.walk(stage))
        checks.equal(folders, [".", "usr", "usr/games"],
                     "after the uninstall: only the folders that were there before")
        checks.true(os.path.isfile(copy), "the uninstall leaves the player's copy")
        finish(checks)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def own_files(data):
    """The files of the data directory but the launcher's record of what it verified."""
    return sorted(name for name in os.listdir(data) if name != "verified")


def own(path, player):
    """Gives path (and what is under it) to the player, as if the player had made it."""
    for top, dirs, files in os.walk(path):
        for name in dirs + files:
            os.lchown(os.path.join(top, name), player.uid, player.gid)
    os.lchown(path, player.uid, player.gid)


def test_the_launcher_runs_only_a_copy_it_made(_):
    """The attacks on the launcher, each as the player meets it."""
    checks = Checks()
    root = tempfile.mkdtemp(prefix="zarnip-install-attacks-")
    os.chmod(root, 0o755)
    try:
        _, launcher, installed = stage_install(BUILD, root, CMAKE)
        player = Player(root)
        copy = os.path.join(player.data, "zarnip")
        marker = os.path.join(root, "planted-ran")
        planted = "#!/bin/sh\ntouch %s\n" % marker

        def plays(what, **env):
            with player.play(launcher, **env) as t:
                started(t)
                t.send(ESC)
                checks.equal(t.wait_exit(), 0, what + ": the quiz played")

        def refused(what, said, code_err, made=None):
            code, err = code_err
            checks.equal(code, 1, what + ": exit code")
            checks.true(said in err, what + ": message %r" % err)
            if made:
                checks.true(not os.path.exists(made), what + ": nothing made at " + made)

        def run_as_caller(**env):
            """The launcher run by whoever runs the test, not the player."""
            full = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
            full.update({k: v for k, v in env.items() if v is not None})
            p = subprocess.run([launcher], env=full, capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=20, cwd=root)
            return p.returncode, p.stderr

        # A HOME that belongs to another user: root with the player's HOME (sudo without -H),
        # or, when the test is not root, the caller with root's /.
        other_home = player.home if os.getuid() == 0 else "/"
        refused("a HOME of another user", "belongs to", run_as_caller(HOME=other_home),
                made=os.path.join(player.home, ".local"))
        # A relative HOME makes nothing under the current directory.
        refused("a relative HOME", "not an absolute path", run_as_caller(HOME="rel"),
                made=os.path.join(root, "rel"))

        # A data directory others may write, with a script planted in it.
        shared = os.path.join(root, "shared")
        os.makedirs(os.path.join(shared, "zarnip"))
        with open(os.path.join(shared, "zarnip", "zarnip"), "w") as f:
            f.write(planted)
        os.chmod(os.path.join(shared, "zarnip", "zarnip"), 0o755)
        for mode in (0o777, 0o770):
            os.chmod(shared, 0o777)
            os.chmod(os.path.join(shared, "zarnip"), mode)
            if os.getuid() == 0 and mode == 0o770:
                own(shared, player)  # the player's own directory, but group-writable
            code, _, err = player.run(launcher, XDG_DATA_HOME=shared)
            refused("a shared data directory (%o)" % mode, "cannot use %s/zarnip" % shared,
                    (code, err))
            checks.true(not os.path.exists(marker), "the planted script did not run (%o)" % mode)

        # First run, monochrome stored.
        with player.play(launcher) as t:
            started(t)
            t.send("S")
            t.wait_text("Color? Y/N", row=14, col=30)
            t.send("N")
            t.wait_for(lambda s: "KELVO" not in s.row_text(12), what="the quiz screen back")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "first run: exit code")
        stored = [0]  # the setting the copy holds

        def attack(what, change, kept=True, owned=True):
            """change, then a run: it plays the installed program, the setting kept or not."""
            change()
            if os.getuid() == 0 and owned:
                own(player.data, player)
            plays(what)
            checks.true(not os.path.exists(marker), what + ": nothing planted ran")
            if kept is None:  # damaged: whatever Boolean stood where the setting was read
                stored[0] = read(copy)[-TRAILER] if read(copy)[-TRAILER] in (0, 1) else 1
            elif not kept:
                stored[0] = 1
            want = bytearray(read(installed))
            want[-TRAILER] = stored[0]
            checks.true(read(copy) == bytes(want), what + ": the copy is the installed program" +
                        (", the setting kept" if kept else ""))

        def mono():
            return bytearray(read(copy))

        def write(path, data, mode=0o755):
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, mode)

        attack("a byte of the copy's program changed",
               lambda: write(copy, bytes(mono()[:100]) + b"X" + bytes(mono()[101:])))

        def stale():
            write(os.path.join(player.data, ".zarnip-Ab3dE9"), b"half a copy")
        attack("a temporary copy a killed run left", stale)
        checks.equal(own_files(player.data), ["zarnip"], "the temporary copy went")

        def huge_record():
            with open(os.path.join(player.data, "verified"), "wb") as f:
                f.truncate(3 << 30)
        attack("a record of 3 GiB beside the copy", huge_record)

        # Copies the launcher would not run, intact: their setting is read (one byte, never
        # through a link) and kept.
        attack("the copy with a second name", lambda: os.link(copy, os.path.join(root, "second")))
        attack("the copy readable by nobody (mode 000)", lambda: os.chmod(copy, 0))
        if os.getuid() == 0:
            attack("the copy root's", lambda: os.chown(copy, 0, 0), owned=False)

        def linked():
            os.rename(copy, os.path.join(root, "elsewhere"))
            os.symlink(os.path.join(root, "elsewhere"), copy)
        attack("a link in the copy's place", linked, kept=False)

        # A rebuild under the same version: its build id differs.
        rebuilt = bytearray(read(installed))
        at = rebuilt.find(BUILD_ID_NOTE)
        checks.true(at > 0, "the program carries its build id")
        rebuilt[at + len(BUILD_ID_NOTE)] ^= 0xFF
        attack("a rebuild under the same version", lambda: write(installed, bytes(rebuilt)))
        attack("the copy cut short", lambda: write(copy, bytes(mono()[:len(mono()) // 2])),
               kept=None)
        attack("the copy writable by others", lambda: os.chmod(copy, 0o777))
        attack("a script planted in the copy's place", lambda: write(copy, planted.encode()),
               kept=False)

        os.rename(copy, os.path.join(root, "played"))
        os.mkdir(copy)
        refused("a directory in the copy's place", "%s is a directory" % copy,
                player.run(launcher)[::2])
        os.rmdir(copy)
        os.rename(os.path.join(root, "played"), copy)

        # The installed program unreadable or gone: the copy last verified plays, and the
        # player is told why. A start after a pause compares and records it first.
        time.sleep(0.3)
        plays("a start that records the copy as verified")
        losses = [("the installed program gone", lambda: os.rename(installed, installed + ".away"),
                   lambda: os.rename(installed + ".away", installed))]
        if os.getuid() == 0:  # the player is then another user, who cannot read a 0711 file
            losses.append(("the installed program unreadable (0711)",
                           lambda: os.chmod(installed, 0o711), lambda: os.chmod(installed, 0o755)))
        for what, take, give in losses:
            take()
            try:
                code, _, err = player.run(launcher)
                checks.true(code == 0 and "playing your copy %s" % copy in err
                            and "has to be run in a terminal" in err,
                            what + ": the copy played, saying why: %r" % err)
            finally:
                give()
        finish(checks)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_the_debian_package_holds_the_same_tree(_):
    if not (shutil.which("dpkg-buildpackage") and shutil.which("dh")):
        print("skipped: the Debian package needs dpkg-buildpackage and dh (dpkg-dev, debhelper)")
        return
    checks = Checks()
    out = tempfile.mkdtemp(prefix="zarnip-deb-", dir=BUILD)
    try:
        subprocess.run([os.path.join(SOURCE, "packaging", "make-deb.sh"), BUILD, out], check=True,
                       stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(out, "*.deb"))
        checks.equal(len(debs), 1, "one .deb")
        listing = subprocess.run(["dpkg-deb", "-c", debs[0]], capture_output=True, text=True,
                                 check=True).stdout
        for f in INSTALLED:
            # Debian compresses the docs over 4 KB.
            f += ".gz" if f.endswith("README.md") else ""
            checks.true(" ./usr/%s\n" % f in listing, "the package holds /usr/" + f)
        checks.true(all(" root/root " in line for line in listing.splitlines()), "owned by root")
        info = subprocess.run(["dpkg-deb", "-f", debs[0], "Package", "Version", "Section"],
                              capture_output=True, text=True, check=True).stdout
        checks.equal(info, "Package: zarnip\nVersion: 1.01\nSection: games\n", "package fields")
        finish(checks)
    finally:
        shutil.rmtree(out, ignore_errors=True)


run_tests(None)
