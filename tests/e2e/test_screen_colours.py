#!/usr/bin/env python3
"""Inside GNU screen, which passes on COLORTERM=truecolor from the terminal it started in but
cannot show 24-bit colour, and inside tmux, which calls itself screen in TERM and carries 24-bit
colour, the quiz shows the same colours as in a plain terminal."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.checks import run_tests  # noqa: E402
from kit.term import ZarnipTerm, copy_executable  # noqa: E402


def first_question(t):
    t.wait_for(lambda term: term.text(21, 10, 12) == "1  ", timeout=10, what="the first question")
    t.settle(quiet=0.3)


def colours(t):
    """(fg, bg) of every cell of the card (rows 1-17) and the background of the question area:
    what does not depend on the question drawn."""
    card = [(t.cell(c, r).fg, t.cell(c, r).bg) for r in range(1, 18) for c in range(1, 81)]
    ground = [t.cell(c, r).bg for r in range(18, 26) for c in range(1, 81)]
    return card + ground


def check_inside(exe, multiplexer, args_of):
    """Runs the quiz inside multiplexer (args_of(directory, copy) gives its arguments) under a
    terminal that says truecolor, and compares its colours with a plain terminal's."""
    path = shutil.which(multiplexer)
    if path is None:
        raise AssertionError("%s is not installed (package %s)" % (multiplexer, multiplexer))
    with ZarnipTerm(exe) as t:
        first_question(t)
        want = colours(t)
    directory, copy = copy_executable(exe)
    try:
        sockets = os.path.join(directory, "sockets")
        os.mkdir(sockets, 0o700)
        env = {"HOME": directory, "SCREENDIR": sockets, "TMUX_TMPDIR": sockets,
               "COLORTERM": "truecolor"}
        with ZarnipTerm(path, copy=False, args=args_of(directory, copy), env=env) as t:
            first_question(t)
            got = colours(t)
            wrong = [i for i, (a, b) in enumerate(zip(got, want)) if a != b]
            if wrong:
                t.fail("%d of %d cells in other colours inside %s, the first at index %d"
                       % (len(wrong), len(want), multiplexer, wrong[0]))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def test_screen_shows_the_colours_of_a_plain_terminal(exe):
    def args(directory, copy):
        rc = os.path.join(directory, "screenrc")
        with open(rc, "w") as f:
            f.write("startup_message off\n")
        return ("-c", rc, copy)
    check_inside(exe, "screen", args)


def test_tmux_shows_the_colours_of_a_plain_terminal(exe):
    # No status line, so the pane has the terminal's 25 rows.
    check_inside(exe, "tmux", lambda directory, copy: (
        "-f", "/dev/null", "start-server", ";", "set", "-g", "status", "off", ";",
        "new-session", copy))


if __name__ == "__main__":
    run_tests([test_screen_shows_the_colours_of_a_plain_terminal,
               test_tmux_shows_the_colours_of_a_plain_terminal], sys.argv[1])
