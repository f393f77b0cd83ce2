#!/usr/bin/env python3
"""The command line: --help and --version (-h and -V) answer and end without touching the
terminal, --seed N starts the quiz of seed N and refuses what is no seed, every other argument
is ignored; and a locale whose character set is not UTF-8 gets plain ASCII."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.seeded import play_seeded  # noqa: E402
from kit.term import ESC, ZarnipTerm, clean_env  # noqa: E402


def answer(exe, *args):
    p = subprocess.run([exe, *args], env=clean_env(), capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=10)
    return p.returncode, p.stdout, p.stderr


def test_help_and_version_answer_without_a_terminal(exe):
    checks = Checks()
    code, out, err = answer(exe, "--version")
    checks.equal((code, out, err), (0, "zarnip 1.01\n", ""), "--version")
    code, out, err = answer(exe, "--help")
    checks.equal((code, err), (0, ""), "--help: exit code and stderr")
    lines = out.splitlines()
    checks.equal(lines[0], "Usage: zarnip [-h | --help | -V | --version | --seed N]", "--help: the usage line")
    for part in ("Keys:", "1 to 4 ", "Escape", "S or s", "44,955-byte", "~/.local/share}/zarnip/",
                 "Exit status:", "128+N", "Runtime error N", "--seed N", "?seed=N"):
        checks.true(part in out, "--help mentions %r" % part)
    checks.true(all(len(line) <= 80 for line in lines), "--help fits 80 columns")
    checks.equal(answer(exe, "--frob", "--help")[1], out, "--help after another argument")
    checks.equal(answer(exe, "--version", "--help")[1], "zarnip 1.01\n", "the first option wins")
    checks.equal(answer(exe, "-h"), (0, out, ""), "-h is --help")
    checks.equal(answer(exe, "x", "-V", "-h"), (0, "zarnip 1.01\n", ""), "-V is --version")
    finish(checks)


def test_a_seed_starts_its_own_quiz(exe):
    checks = Checks()
    wanted = "zarnip: --seed wants a whole number from 0 to 4294967295"
    for args in (("--seed", "x"), ("--seed", "-1"), ("--seed", "4294967296"), ("--seed", "1e3"),
                 ("--seed", ""), ("--seed=",), ("--seed= 7",), ("--seed",),
                 ("--seed", "x", "--help")):
        code, out, err = answer(exe, *args)
        checks.equal((code, out), (64, ""), "%r: exit status 64, nothing on stdout" % (args,))
        checks.true(err.startswith(wanted) and err.count("\n") == 1, "%r: one line why: %r"
                    % (args, err))
    checks.equal(answer(exe, "--help", "--seed", "x")[0], 0, "--help before a bad seed wins")
    first = play_seeded(exe, ("--seed", "4021"), 3)
    checks.equal(play_seeded(exe, ("--seed=4021", "--frob"), 3), first, "the same seed again")
    checks.true(play_seeded(exe, ("--seed", "4022"), 3) != first, "another seed, another quiz")
    # The reward's stop draws in monochrome only: the questions draw apart from the pictures.
    checks.equal(play_seeded(exe, ("--seed", "4021"), 6, no_color=True)[:3], first,
                 "the same seed in monochrome")
    finish(checks)


def test_other_arguments_are_ignored(exe):
    checks = Checks()
    with ZarnipTerm(exe, args=("--frob", "-v", "-H", "-hV", "x")) as t:
        t.wait_text("Escape to Exit", row=1)
        t.wait_for(lambda s: s.text(19, 2).strip() != "", what="a question on row 19")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        t.wait_text("Your score is 0 Percent")
        finish(checks, t)


def test_a_c_locale_gets_ascii_glyphs(exe):
    checks = Checks()
    for env in ({"LANG": "C"}, {"LANG": "C.UTF-8", "LC_ALL": "C"}, {"LANG": None}):
        with ZarnipTerm(exe, env=env) as t:
            t.wait_text("Escape to Exit", row=1)
            t.wait_for(lambda s: s.text(19, 2).strip() != "", what="a question on row 19")
            t.settle()
            checks.true(all(b < 0x80 for b in t.output), "%s: only ASCII bytes sent" % env)
            checks.equal(t.cell(45, 12).char, "#", "%s: the car's lamp block" % env)
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "exit code")
            finish(checks, t)
    with ZarnipTerm(exe) as t:  # C.UTF-8: the block glyph itself
        t.wait_text("Escape to Exit", row=1)
        t.settle()
        checks.equal(t.cell(45, 12).char, "\u2588", "UTF-8: the car's lamp block")
        t.send(ESC)
        t.wait_exit()
        finish(checks, t)


run_tests(sys.argv[1])
