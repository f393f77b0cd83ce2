"""The colour setting stored in the executable: the configuration screen rewrites it, a
restart finds it again, and an executable that cannot be rewritten stops at start-up."""

import os
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.attacks import paste_run  # noqa: E402
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.install import build_of, trailer_size  # noqa: E402
from kit.quiz import wait_for_question  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402

TRAILER = trailer_size(build_of(sys.argv[1]))
WHITE, BLACK, BLUE, RED = 15, 0, 1, 4


def record(path):
    """The five configuration bytes of the executable at path."""
    with open(path, "rb") as f:
        f.seek(-TRAILER, os.SEEK_END)
        return f.read(5)


class Copy:
    """A copy of the executable in a temporary directory of its own, kept across runs."""

    def __init__(self, exe):
        self.directory = tempfile.mkdtemp(prefix="zarnip-config-e2e-")
        self.path = os.path.join(self.directory, "zarnip")
        shutil.copy2(exe, self.path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.chmod(self.directory, 0o700)
        shutil.rmtree(self.directory, ignore_errors=True)
        return False

    def run(self, **kwargs):
        return ZarnipTerm(self.path, copy=False, **kwargs)


def started(t):
    t.wait_text("Escape to Exit", row=1)
    wait_for_question(t)


def configure(t, answer):
    t.send("S")
    t.wait_text("KELVO Easy Configuration", row=12, col=30)
    t.wait_text("Color? Y/N", row=14, col=30)
    t.send(answer)
    t.wait_for(lambda s: "KELVO" not in s.row_text(12), what="the quiz screen back")
    t.settle()


def screen_is_monochrome(t, checks, what):
    """Every cell on black, every character white."""
    for row in range(1, 26):
        for col in range(1, 81):
            c = t.cell(col, row)
            if c.bg != BLACK or (c.char.strip() and c.fg != WHITE):
                checks.true(False, "%s: cell (%d,%d) is %r, want white on black" % (what, col, row, c))
                return


def screen_has_no_colour(t, checks, what):
    """Only black, grey and white anywhere: no blue question area, no signal lamps."""
    for row in range(1, 26):
        for col in range(1, 81):
            c = t.cell(col, row)
            if c.bg not in (0, 7, 15) or (c.char.strip() and c.fg not in (0, 7, 15)):
                checks.true(False, "%s: cell (%d,%d) is %r, a colour" % (what, col, row, c))
                return


def test_no_makes_the_screen_and_the_stored_setting_monochrome(exe):
    checks = Checks()
    with Copy(exe) as copy:
        before = record(copy.path)
        checks.equal(before[0], 1, "the delivered file is set to colour")
        mode = stat.S_IMODE(os.stat(copy.path).st_mode)
        with copy.run() as t:
            started(t)
            checks.equal(t.cell(1, 20).bg, BLUE, "colour: the question area is blue")
            question = t.text(19)
            configure(t, "N")
            screen_is_monochrome(t, checks, "after N")
            checks.equal(t.text(19), question, "the same question waits")
            checks.equal(record(copy.path), bytes([0]) + before[1:], "byte 0 cleared, 1-4 kept")
            checks.equal(stat.S_IMODE(os.stat(copy.path).st_mode), mode, "the file's mode")
            checks.equal(sorted(os.listdir(copy.directory)), ["zarnip"], "no copy left behind")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "exit code")
            finish(checks, t)

        with copy.run() as t:
            started(t)
            screen_has_no_colour(t, checks, "restarted")
            checks.equal(t.cell(1, 20).bg, BLACK, "monochrome: the question area is black")
            configure(t, "Y")
            checks.equal(t.cell(1, 20).bg, BLUE, "colour again: the question area is blue")
            checks.equal(t.cell(40, 25).bg, BLUE, "colour again: row 25 is blue")
            checks.equal(t.cell(65, 9).bg, RED, "colour again: the signal's red lamp")
            checks.equal(record(copy.path), before, "the record is as delivered again")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "exit code")
            finish(checks, t)


def test_a_terminal_without_colour_keeps_the_answer_but_draws_monochrome(exe):
    checks = Checks()
    with Copy(exe) as copy:
        before = record(copy.path)
        with copy.run(no_color=True) as t:
            started(t)
            screen_has_no_colour(t, checks, "NO_COLOR with a colour record")
            configure(t, "y")
            screen_has_no_colour(t, checks, "NO_COLOR after y")
            checks.equal(record(copy.path), before, "the answer y is stored")
            t.send(ESC)
            checks.equal(t.wait_exit(), 0, "exit code")
            finish(checks, t)


def test_quizzes_on_one_file_each_keep_their_choice(exe):
    """Two quizzes on one file, each saving in turn: every save is written and the last choice
    wins, for the quiz whose file a sibling replaced too."""
    checks = Checks()
    with Copy(exe) as copy:
        with copy.run() as first, copy.run() as second:
            started(first)
            started(second)
            for t, answer, what in ((first, "n", "the first"), (second, "y", "the second"),
                                    (first, "n", "the first again")):
                configure(t, answer)
                checks.true("Could not find" not in t.text(1), what + ": no message A")
                checks.equal(record(copy.path)[0], 1 if answer == "y" else 0,
                             what + ": its choice stored")
                checks.equal(t.cell(1, 20).bg, BLUE if answer == "y" else BLACK,
                             what + ": its choice shown")
            for t, what in ((first, "the first"), (second, "the second")):
                t.send(ESC)
                checks.equal(t.wait_exit(), 0, what + ": exit code")
                t.wait_text("Your score is 0 Percent", row=12)
            checks.equal(sorted(os.listdir(copy.directory)), ["zarnip"], "no copy left behind")
            finish(checks, second)


def refused_write(t, answer, checks, what):
    """S and the answer give message A; a key ends the quiz; the reason follows on the terminal."""
    t.send("S")
    t.wait_text("Color? Y/N", row=14, col=30)
    t.send(answer)
    t.wait_text("Could not find .EXE file on disk")
    t.wait_text("press any key...")
    t.settle()
    checks.true(t.running(), what + ": waits for a key")
    t.send("x")
    checks.equal(t.wait_exit(), 0, what + ": exit code")
    t.wait_text("it is not the file the quiz started from")


def test_a_file_put_at_the_path_after_start_up_is_not_written(exe):
    """Another program (a shell, say) put where the quiz was: S writes nothing into it."""
    checks = Checks()
    with Copy(exe) as copy:
        with copy.run() as t:
            started(t)
            shell = open("/bin/sh", "rb").read()
            swapped = os.path.join(copy.directory, "swapped")
            with open(swapped, "wb") as f:
                f.write(shell)
            os.chmod(swapped, 0o755)
            os.rename(swapped, copy.path)
            # An answer the shell's byte where the setting would be does not hold already.
            refused_write(t, "y" if shell[-TRAILER] == 0 else "n", checks, "a shell in its place")
            checks.true(open(copy.path, "rb").read() == shell, "the shell is untouched")
            checks.equal(sorted(os.listdir(copy.directory)), ["zarnip"], "no copy left behind")
            finish(checks, t)


def test_a_read_only_executable_stops_at_start_up_with_message_a(exe):
    for what in ("file", "directory"):
        checks = Checks()
        with Copy(exe) as copy:
            before = open(copy.path, "rb").read()
            os.chmod(copy.path if what == "file" else copy.directory, 0o555)
            with copy.run() as t:
                t.wait_text("Could not find .EXE file on disk")
                t.wait_text("press any key...")
                t.settle()
                checks.true(t.running(), "%s: waits for a key" % what)
                t.send("x")
                checks.equal(t.wait_exit(), 0, "%s: exit code" % what)
                t.wait_text("Your score is 0 Percent", row=12)
                checks.equal(open(copy.path, "rb").read(), before, "%s: file untouched" % what)
                # With the terminal back, one line names the file and the reason.
                reason = "it is read-only" if what == "file" else "cannot write its directory"
                start = "zarnip: cannot keep the colour setting in %s: %s" % (copy.path, reason)
                t.wait_text(start[:80], row=14)
                line = "".join(t.row_text(row) for row in range(14, 26)).rstrip()
                checks.true(line.startswith(start) and line.endswith(".") and line.count(".") == 1,
                            "%s: one sentence from row 14, got %r" % (what, line))
                checks.equal(t.cursor(), (1, 14 + (len(line) + 79) // 80),
                             "%s: the cursor after that line" % what)
                finish(checks, t)


def test_a_paste_of_s_is_no_answer_and_escape_twice_still_ends(exe):
    """A megabyte of S pasted into the quiz, then Escape twice: the configuration screen answers
    only keys typed after it asked, so the paste opens it and the first Escape answers it."""
    checks = Checks()
    # A sanitizer build (ctest gives it ASAN_OPTIONS) takes the megabyte of keys some ten
    # times slower: within a second as built, within three there.
    bound = 3.0 if "ASAN_OPTIONS" in os.environ else 1.0
    rewrites, ended = paste_run(exe, checks, 1 << 20)
    # The first Escape writes; a pasted S answers only where the paste paused as the screen
    # asked, which a busy machine sees now and then (5 times once, beside seven other builds),
    # never once a key: a megabyte is a million keys.
    checks.true(rewrites <= 32, "the program file rewritten %d times" % rewrites)
    checks.true(ended is not None and ended < bound, "the quiz ended %s after the first Escape" % (
        "never" if ended is None else "%.2f s" % ended))
    print("     1 MiB of S: %d rewrites, ended %.2f s after the first Escape" % (
        rewrites, ended or -1))
    finish(checks)


if __name__ == "__main__":
    run_tests(sys.argv[1])
