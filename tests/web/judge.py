"""Judges the question on a screen the browser test read back, by the same rules and the same
data/*.tsv as the terminal's end-to-end tests (tests/kit/answers.py and quiz.py).

Reads one JSON object a line, {"rows": [25 strings of 80 characters]}, and answers each with
{"kind": ..., "digit": n or null, "wrong": n or null, "echoes": [...], "problems": [...]}: a
digit that answers right and one that answers wrong (null when the screen cannot tell), the
answers the echo on row 25 may show, and what looked wrong on the screen."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit import answers  # noqa: E402
from kit.checks import Checks  # noqa: E402
from kit.quiz import TRIVIA, cap  # noqa: E402


class Screen:
    """The rows as read back, with the terminal tests' way of reading them."""

    def __init__(self, rows):
        self.rows = [(r + " " * 80)[:80] for r in rows]

    def text(self, row, col_from=1, col_to=None):
        col_to = 80 if col_to is None else col_to
        return self.rows[row - 1][col_from - 1:col_to]


def judge(rows):
    screen = Screen(rows)
    checks = Checks()
    question = screen.text(19, 2).rstrip()
    kind, digit, echoes = answers.plan(question, screen, checks)
    if kind == "trivia" and question in TRIVIA:
        digit, echoes = int(TRIVIA[question].key), {TRIVIA[question].echo}
    # A digit that answers wrong, when the screen tells every right one.
    wrong = None
    if digit is not None:
        shown = answers.choices(screen, answers.count_choices(screen))
        if kind == "line":
            name = answers.between(question, "What line is ", " a stop on?")
            stops = answers.SHOWN_STOP.get(name, set()) & answers.SUBWAY
            right = {i for stop in stops for i in answers.line_choices_right(stop, shown)}
        elif kind == "point":
            right = {i for i, c in enumerate(shown, 1)
                     if any(cap(e) == c for e in echoes)}
        else:
            right = {digit}
        wrong = next((i for i in range(1, len(shown) + 1) if i not in right), None)
    return {"kind": kind, "question": question, "digit": digit, "wrong": wrong,
            "echoes": sorted(echoes), "problems": checks.failures}


def main():
    answers.load_data()
    for line in sys.stdin:
        print(json.dumps(judge(json.loads(line)["rows"])), flush=True)


if __name__ == "__main__":
    main()
