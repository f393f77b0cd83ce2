"""The quiz driver on the real program: the fixed layout, trivia answered right, the exit screen
with the score, monochrome, refusing unusable terminals, signals from outside, and junk keys."""

import os
import shutil
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.quiz import TRIVIA, cap, question_shown, status  # noqa: E402
from kit.quiz import wait_for_question as wait_for_any_question  # noqa: E402
from kit.term import (DOWN, ESC, F1, F12, GIVEN_BACK, LEFT, PGDN, RIGHT, UP, ZarnipTerm,  # noqa: E402
                      clean_env, copy_executable)

BLACK, BLUE, GREEN, GREY, YELLOW, WHITE = 0, 1, 2, 7, 14, 15

TITLE = "Zarnip 1.01   A Boston Transit Quiz    "
LABEL = '"S"=set color'
HINT = "    Escape to Exit"


def wait_for_question(t, asked):
    """Waits for the question after `asked` answers; returns its text."""
    return wait_for_any_question(t, asked, quiet=0.1)


def check_exit_screen(t, checks, percent, colour=True):
    """The score box of the exit procedure and the prompt's place below it."""
    checks.equal(t.text(10, 36, 41), "Zarnip", "exit screen: the name")
    checks.equal(t.text(12, 36).rstrip(), "Your score is %d Percent" % percent, "exit screen: score")
    box = GREEN if colour else BLACK
    for row in range(8, 14):
        for col in (30, 45, 62):
            checks.equal(t.cell(col, row).bg, box, "exit screen: box ground at (%d,%d)" % (col, row))
    checks.equal(t.cell(29, 10).bg, BLACK, "exit screen: left of the box")
    checks.equal(t.cell(63, 12).bg, BLACK, "exit screen: right of the box")
    if colour:
        checks.equal(t.cell(36, 12).fg, WHITE, "exit screen: white text")
    for row in list(range(1, 8)) + list(range(14, 26)):
        if t.text(row).strip():
            checks.true(False, "exit screen: row %d is not empty: %r" % (row, t.text(row)))
            break
    checks.equal(t.cursor(), (1, 14), "exit screen: cursor")
    checks.true(not t.cursor_hidden(), "exit screen: cursor shown")


def test_fixed_layout_cell_by_cell(exe):
    checks = Checks()
    with ZarnipTerm(exe) as t:
        wait_for_question(t, 0)
        checks.cells(t, 1, 1, TITLE, WHITE, BLACK, "title")
        checks.cells(t, 1, 40, LABEL, BLACK, GREY, "label")
        checks.cells(t, 1, 53, HINT, YELLOW, BLACK, "Escape hint")
        checks.equal(t.text(1, 71).strip(), "", "row 1 after the hint")
        for col in range(71, 81):
            checks.equal(t.cell(col, 1).bg, BLACK, "row 1 ground at column %d" % col)
        for row in (2, 3, 4, 5, 6):
            for col in range(1, 81):
                if row == 3 and col >= 55:
                    continue
                if (t.cell(col, row).char, t.cell(col, row).bg) != (" ", BLACK):
                    checks.true(False, "row %d column %d is %r, want black" % (row, col, t.cell(col, row)))
                    break
        checks.cells(t, 3, 55, "Correct: 0 out of 0", WHITE, BLUE, "first status line")
        for col in range(74, 81):
            checks.equal(t.cell(col, 3).bg, BLUE, "status line cleared to the end at %d" % col)
        checks.true(any(t.text(r).strip() for r in range(7, 18)), "the title card on rows 7 to 17")
        for row in range(18, 26):
            for col in range(1, 81):
                if t.cell(col, row).bg != BLUE:
                    checks.true(False, "question area (%d,%d) is %r, want on blue" % (col, row, t.cell(col, row)))
                    break
        question = t.text(19, 2).rstrip()
        checks.equal(t.cell(2, 19).fg, WHITE, "question in white")
        checks.equal(t.text(19, 1, 1), " ", "question starts at column 2")
        for n in range(1, 5):
            line = t.text(20 + n)
            if not line.strip():
                break
            checks.equal(line[:12], " " * 9 + "%d  " % n, "choice %d numbered from column 10" % n)
            checks.equal(t.cell(10, 20 + n).fg, WHITE, "choice %d in white" % n)
        if question in TRIVIA and len(TRIVIA[question].choices) > 2:
            for n, name in enumerate(TRIVIA[question].choices, 1):
                checks.equal(t.text(20 + n, 13).rstrip(), cap(name), "trivia choice %d" % n)
        checks.true(t.cursor_hidden(), "cursor hidden during the quiz")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        finish(checks, t)


def test_trivia_answered_right_then_escape_shows_the_score(exe):
    checks = Checks()
    with ZarnipTerm(exe) as t:
        asked = right = 0
        trivia_done = False
        while not trivia_done and asked < 80:
            question = wait_for_question(t, asked)
            if question in TRIVIA:
                key, echo = TRIVIA[question].key, TRIVIA[question].echo
                t.send(key)
                asked += 1
                right += 1
                t.wait_text(echo + " is correct!", row=25, col=2, timeout=5)
                checks.cells(t, 25, 2, echo + " is correct!", BLACK, GREY, "the echo")
                checks.equal(t.text(25, 14 + len(echo)).strip(), "", "nothing after the echo")
                want = "Correct: %d out of %d" % (right, asked)
                t.wait_text(want, row=3, col=55, timeout=5)
                checks.cells(t, 3, 55, want, WHITE, GREEN, "status line after a right answer")
                checks.equal(t.cell(80, 3).bg, GREEN, "status line ground to the end of the row")
                trivia_done = True
            else:
                # Another kind: answer 2, right or wrong, and go on counting.
                t.send("2")
                asked += 1
                t.wait_for(lambda s: status(s).endswith(" out of %d" % asked), timeout=20,
                           what="answer %d counted" % asked)
                if " is correct!" in t.text(25):
                    right += 1
        checks.true(trivia_done, "a trivia question came within %d questions" % asked)
        wait_for_question(t, asked)
        checks.equal(status(t), "Correct: %d out of %d" % (right, asked), "status line kept")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code after Escape")
        check_exit_screen(t, checks, 100 * right // asked)
        finish(checks, t)


def test_escape_at_once_scores_nothing(exe):
    checks = Checks()
    with ZarnipTerm(exe) as t:
        wait_for_question(t, 0)
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        check_exit_screen(t, checks, 0)
        finish(checks, t)


def test_no_color_draws_monochrome(exe):
    checks = Checks()
    with ZarnipTerm(exe, no_color=True) as t:
        wait_for_question(t, 0)
        checks.equal(t.text(1, 1, 70), TITLE + LABEL + HINT, "title bar text")
        checks.equal((t.cell(40, 1).fg, t.cell(40, 1).bg), (BLACK, GREY), "label in reverse")
        checks.equal(t.cell(53, 1).bg, BLACK, "hint on black")
        checks.equal(t.text(3, 55, 73), "Correct: 0 out of 0", "status line")
        for row in range(2, 26):
            for col in range(1, 81):
                if t.cell(col, row).bg != BLACK:
                    checks.true(False, "(%d,%d) is %r, want on black" % (col, row, t.cell(col, row)))
                    break
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        check_exit_screen(t, checks, 0, colour=False)
        checks.true(b"\x1b[38;" not in t.output and b"\x1b[48;" not in t.output,
                    "no colour sequences under NO_COLOR")
        finish(checks, t)


def test_not_a_terminal_says_so_in_one_line(exe):
    checks = Checks()
    directory, copy = copy_executable(exe)
    try:
        for how, stdin in (("stdin from /dev/null", {"stdin": subprocess.DEVNULL}),
                           ("stdin a pipe", {"input": b"1\x1b"})):
            r = subprocess.run([copy], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=clean_env(), timeout=10, **stdin)
            checks.equal(r.returncode, 0, "%s: exit code" % how)
            checks.equal(r.stdout, b"", "%s: nothing on standard output" % how)
            lines = r.stderr.decode(errors="replace").splitlines()
            checks.equal(len(lines), 1, "%s: one line on standard error (%r)" % (how, r.stderr))
            checks.true(lines and "80 x 25" in lines[0], "%s: the line names the size" % how)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    # Standard input redirected while the output is a terminal.
    with ZarnipTerm(exe, stdin_null=True) as t:
        checks.equal(t.wait_exit(), 0, "stdin redirected, stdout a terminal: exit code")
        shown = [t.text(r).rstrip() for r in range(1, 26) if t.text(r).strip()]
        checks.equal(len(shown), 1, "stdin redirected: one line on the screen (%r)" % shown)
        checks.true(b"\x1b" not in t.output, "stdin redirected: no escape sequences")
    finish(checks)


def room_shown(t):
    """The message of a terminal too small, as the screen shows it (wrapped lines joined)."""
    return "".join(t.text(r).rstrip() for r in range(1, t.rows + 1))


def test_smaller_terminals_wait_for_room(exe):
    checks = Checks()
    # The message names the size found and the size needed, says how to get 25 rows where it
    # has the rows, and asks the terminal to grow (never narrower than it is); Escape and Ctrl-C
    # leave with 0. Wrapped to the width and cut to the height, the sizes always stay on screen.
    full = ("Zarnip has to be run in a terminal of at least 80 x 25 characters.",
            "tmux set status off", "a terminal window: drag its edge", "Press Escape to leave.")
    for cols, rows, key, shown in ((80, 24, ESC, full), (200, 20, b"\x03", full),
                                   (40, 10, ESC, full[::3]), (20, 5, ESC, full[:1])):
        how = "%dx%d" % (cols, rows)
        found = "This one is %d x %d." % (cols, rows)
        with ZarnipTerm(exe, cols=cols, rows=rows) as t:
            t.wait_for(lambda term: found in room_shown(term), what="%s: the message" % how)
            time.sleep(0.2)  # nothing more is coming that could scroll it away
            on_screen = " ".join(" ".join(t.text(r).split()) for r in range(1, rows + 1))
            for text in shown:
                checks.true(text in on_screen, "%s: the screen says %r (%r)" % (how, text, on_screen))
            checks.true(found in on_screen, "%s: the size on the screen" % how)
            checks.true(all(len(t.text(r).rstrip()) <= cols for r in range(1, rows + 1)),
                        "%s: no line wider than the terminal" % how)
            grow = b"\x1b[8;25;%dt" % max(cols, 80)
            checks.true(grow in t.output, "%s: asks the terminal to grow (%r)" % (how, grow))
            t.send(key)
            checks.equal(t.wait_exit(), 0, "%s: exit code after %r" % (how, key))
            checks.equal(t.settings()[3] & termios.ICANON, termios.ICANON,
                         "%s: the terminal is back in cooked mode" % how)
    # A resize still too small says the new size; one with room starts the quiz at once.
    with ZarnipTerm(exe, cols=80, rows=24) as t:
        t.wait_for(lambda term: "This one is 80 x 24." in room_shown(term), what="the message")
        t.set_size(70, 24)
        t.screen.resize(24, 70)
        t.wait_for(lambda term: "This one is 70 x 24." in room_shown(term),
                   what="the new size in the message")
        t.set_size(80, 25)
        t.screen.resize(25, 80)
        wait_for_question(t, 0)
        checks.equal(t.text(1, 1, 39), TITLE, "grown to 80x25: title")
        checks.true("Press Escape" not in room_shown(t), "grown to 80x25: the message is gone")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "grown to 80x25: exit code")
        check_exit_screen(t, checks, 0)
    # A stop signal while waiting ends as it ends the quiz.
    with ZarnipTerm(exe, cols=80, rows=24) as t:
        t.wait_for(lambda term: "Press Escape to leave." in room_shown(term), what="the message")
        t.signal(signal.SIGTERM)
        checks.equal(t.wait_exit(), 128 + signal.SIGTERM, "SIGTERM while waiting: exit code")
        checks.equal(t.settings()[3] & termios.ICANON, termios.ICANON,
                     "SIGTERM while waiting: cooked mode")
    with ZarnipTerm(exe, cols=120, rows=40) as t:  # larger is fine: the top-left 80 x 25
        wait_for_question(t, 0)
        checks.equal(t.text(1, 1, 39), TITLE, "120x40: title")
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "120x40: exit code")
        checks.equal(t.cursor(), (1, 14), "120x40: cursor after the exit screen")
    finish(checks)


def test_signals_from_outside_end_through_the_exit_screen(exe):
    checks = Checks()
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        with ZarnipTerm(exe) as t:
            question = wait_for_question(t, 0)
            asked = right = 0
            if question in TRIVIA:  # one right answer first, so the score is not 0
                t.send(TRIVIA[question].key)
                asked = right = 1
                wait_for_question(t, 1)
            t.signal(sig)
            checks.equal(t.wait_exit(), 128 + sig, "%s: exit code" % sig.name)
            check_exit_screen(t, checks, 100 * right // asked if asked else 0)
            checks.true(t.output.rstrip().endswith(b"\x1b[?25h") or b"\x1b[?25h" in t.output[-200:],
                        "%s: cursor shown at the end" % sig.name)
        finish(checks, t)


def test_junk_keys_and_floods_are_ignored(exe):
    checks = Checks()
    with ZarnipTerm(exe) as t:
        question = wait_for_question(t, 0)
        choices = [t.text(r).rstrip() for r in range(21, 26)]
        junk = [
            b"0789" * 50,                                  # digits no question takes
            b"abcxyzABCXYZ!@#$%^&*()_+-=[]{};:'\",.<>/?`~ " * 20,
            bytes(range(1, 27)) + bytes(range(28, 32)) + b"\x7f",  # control keys, Ctrl+C and Ctrl+Z too
            (UP + DOWN + LEFT + RIGHT + PGDN + F1 + F12) * 30,     # extended keys
            b"\x1b[1;5C\x1b[1;2A\x1b[3;5~",                 # modified keys
            b"\x1b[99~\x1b[55;1R\x1b[?1;2c",                 # sequences no key has
            "é€ß日本".encode() * 20,                         # UTF-8 text
            b"\xff\xfe\x80\x81\xc3",                         # bytes that are no UTF-8
        ]
        for chunk in junk:
            t.send(chunk)
        t.settle(0.3)
        checks.true(t.running(), "still running after the junk")
        checks.equal(status(t), "Correct: 0 out of 0", "no answer was taken")
        checks.equal(t.text(19, 2).rstrip(), question, "the same question")
        checks.equal([t.text(r).rstrip() for r in range(21, 26)], choices, "the same choices")
        checks.equal(t.text(25).strip(), "", "no message")
        # A real answer is still taken afterwards.
        t.send("1")
        t.wait_for(lambda s: status(s).endswith(" out of 1"), timeout=10, what="the answer counted")
        checks.true(t.running(), "still running after the answer")
        t.settle(0.2)
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code")
        finish(checks, t)


def test_a_fatal_run_time_error_reports_below_the_score(exe):
    """A points index naming records outside the points block: the first point-of-interest
    question ends the program as a disk read error (100), after the exit screen."""
    checks = Checks()
    directory, copy = copy_executable(exe)
    try:
        size = os.path.getsize(copy)
        with open(copy, "r+b") as f:
            f.seek(size - 524)  # the points index: 262 record numbers, the last block
            f.write(b"\xff\x7f" * 262)
        with ZarnipTerm(copy, copy=False) as t:
            asked = 0
            while asked < 80:
                t.wait_for(lambda s: not s.running() or (question_shown(s) and status(s).endswith(
                    " out of %d" % asked) and " is correct!" not in s.text(25)),
                    timeout=20, what="question %d or the end" % (asked + 1))
                if not t.running():
                    break
                t.settle(0.1)
                t.send("2")
                asked += 1
                t.wait_for(lambda s: not s.running() or status(s).endswith(" out of %d" % asked),
                           timeout=20, what="answer %d counted" % asked)
            checks.equal(t.wait_exit(), 100, "exit code of the disk read error")
            checks.equal(t.text(10, 36, 41), "Zarnip", "the exit screen came first")
            checks.true(t.text(12, 36).startswith("Your score is "), "the score line")
            checks.equal(t.text(14).rstrip(), "Runtime error 100", "the report on row 14")
            checks.equal(t.cursor(), (1, 15), "the prompt goes below the report")
            checks.true(not t.cursor_hidden(), "cursor shown")
            given_back = GIVEN_BACK
            checks.equal(t.output.count(given_back), 1, "the terminal given back once")
            checks.true(t.output.rfind(b"Runtime error 100") < t.output.rfind(given_back),
                        "the report drawn before the terminal is given back")
            finish(checks, t)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    run_tests(sys.argv[1])
