"""The data-driven questions on the real program: a line, a commuter-rail, a subway-and-bus and a
point-of-interest question, each read off the screen, answered right from what data/ says, and
its stored answer echoed with " is correct!"."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.answers import DATA, load_data, plan  # noqa: E402
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.quiz import wait_for_question  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402


def test_each_kind_answered_right_with_its_echo(exe):
    checks = Checks()
    seen = {}
    asked = 0
    with ZarnipTerm(exe) as t:
        t.wait_text("Escape to Exit", row=1)
        for _ in range(150):
            question = wait_for_question(t)
            kind, digit, echoes = plan(question, t, checks)
            if checks.failures:
                break
            t.send(str(digit or 1))  # trivia, or a name the screen cannot decide: any answer
            asked += 1
            t.wait_for(lambda s: ("out of %d" % asked) in s.text(3), timeout=10,
                       what="the answer counted")
            if digit is None:
                continue
            t.wait_text(" is correct!", row=25, timeout=3)
            echo = t.text(25, 2).rstrip()
            checks.true(echo in {e + " is correct!" for e in echoes},
                        "the echo of %r is %r, want one of %r" % (question, echo, sorted(echoes)))
            seen.setdefault(kind, question)
            if len(seen) == 4 or checks.failures:
                break
        checks.true(len(seen) == 4, "every kind answered right: saw %r" % seen)
        t.settle()
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code after Escape")
        finish(checks, t)
    for kind, question in sorted(seen.items()):
        print("  %-8s %s" % (kind, question))


if __name__ == "__main__":
    if not os.path.exists(os.path.join(DATA, "routes.tsv")):
        print("skipped: data/ holds no route files yet")
        sys.exit(0)
    load_data()
    run_tests(sys.argv[1])
