#!/usr/bin/env python3
"""Inside GNU screen, which passes on COLORTERM=truecolor from the terminal it started in but
cannot show 24-bit colour, and inside tmux, which calls itself screen in TERM and carries 24-bit
colour, the quiz shows the same colours as in a plain terminal."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import multiplexer_colours_run  # noqa: E402
from kit.checks import Checks, finish, run_tests  # noqa: E402


def test_screen_shows_the_colours_of_a_plain_terminal(exe):
    checks = Checks()
    multiplexer_colours_run(exe, "screen", checks)
    finish(checks)


def test_tmux_shows_the_colours_of_a_plain_terminal(exe):
    checks = Checks()
    multiplexer_colours_run(exe, "tmux", checks)
    finish(checks)


if __name__ == "__main__":
    run_tests(sys.argv[1])
