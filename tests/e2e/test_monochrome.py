#!/usr/bin/env python3
"""A terminal without colour shows the bright foreground as bold: the title, the score line and
the question stand out from the ordinary lines, with still no colour sequence sent."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.term import ZarnipTerm  # noqa: E402

COLOUR_SGR = re.compile(rb"\x1b\[(?:[0-9]*;)*(?:3[0-9]|4[0-9]|9[0-7]|10[0-7])(?:;[0-9;]*)?m")


def check_bold_rows(exe, how, env):
    checks = Checks()
    with ZarnipTerm(exe, env=env) as t:
        t.wait_for(lambda term: term.text(19, 2).strip() != "" and term.text(21, 10, 12) == "1  ",
                   timeout=10, what="the first question")
        t.settle(quiet=0.3)
        # The title (the label beside it is dark on light), the score line, the question.
        for row, first, last, what in ((1, 1, 39, "title"), (3, 55, 80, "score line"),
                                       (19, 1, 80, "question")):
            text_cells = [(col, t.screen.buffer[row - 1][col - 1]) for col in range(first, last + 1)
                          if t.screen.buffer[row - 1][col - 1].data.strip()]
            checks.true(text_cells, "%s: %s has text" % (how, what))
            plain = [col for col, ch in text_cells if not ch.bold]
            checks.true(not plain, "%s: %s is bold (not in columns %s)" % (how, what, plain[:8]))
        label = t.screen.buffer[0][40]
        checks.true(label.reverse and not label.bold, "%s: the label in reverse, not bold" % how)
        checks.true(COLOUR_SGR.search(t.output) is None, "%s: no colour sequence" % how)
        checks.true(b"\x1b[38;" not in t.output and b"\x1b[48;" not in t.output,
                    "%s: no extended colour" % how)
        finish(checks, t)


def test_no_color_shows_intensity_as_bold(exe):
    check_bold_rows(exe, "NO_COLOR", {"NO_COLOR": "1"})


def test_dumb_terminal_shows_intensity_as_bold(exe):
    check_bold_rows(exe, "TERM=dumb", {"TERM": "dumb", "COLORTERM": None})


def test_colour_terminal_sends_no_bold(exe):
    with ZarnipTerm(exe) as t:
        t.wait_for(lambda term: term.text(19, 2).strip() != "", timeout=10, what="a question")
        t.settle(quiet=0.3)
        bold = [(row, col) for row in range(1, t.rows + 1) for col in range(1, t.cols + 1)
                if t.screen.buffer[row - 1][col - 1].bold]
        if bold:
            t.fail("bold cells in colour: %s" % bold[:8])


if __name__ == "__main__":
    run_tests(sys.argv[1])
