"""The real program's handles on its own file: after start-up only the extra stop names and the
file the colour setting came from stay open, the lookups reopen theirs rather than add new ones, and none is left behind a question."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.quiz import wait_for_question  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402


def handles_on(pid, path):
    """How many of the process's descriptors are open on path."""
    target = os.path.realpath(path)
    count = 0
    for entry in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.path.realpath(os.readlink("/proc/%d/fd/%s" % (pid, entry))) == target:
                count += 1
        except OSError:  # closed while we looked
            pass
    return count


def test_only_the_lookup_handles_stay_open(exe):
    checks = Checks()
    with ZarnipTerm(exe) as t:
        wait_for_question(t, 0, quiet=0.1)
        seen = [handles_on(t.quiz_pid(), t.exe)]
        for asked in range(1, 13):
            t.send("1")  # every question has a choice 1
            wait_for_question(t, asked, quiet=0.1)
            seen.append(handles_on(t.quiz_pid(), t.exe))
        # From start-up on the extra stop names and the file the colour setting was read from
        # (what a save compares the file at the path with); the points of interest once one
        # was asked.
        checks.true(all(2 <= n <= 3 for n in seen),
                    "handles on the executable per question: %s, want 2 or 3 each" % seen)
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        finish(checks, t)


if __name__ == "__main__":
    run_tests(sys.argv[1])
