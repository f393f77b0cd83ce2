"""The reward animation after a right answer and the screen saver after twenty idle seconds,
watched on the real program in a terminal, in colour and in monochrome."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit import answers  # noqa: E402
from kit.checks import Checks, finish, run_tests  # noqa: E402
from kit.quiz import TRIVIA_KEYS, wait_for_question  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402

WHITE, BLACK, GREEN = 15, 0, 2


def look(c):
    """What a cell shows: a blank shows no foreground colour."""
    return (c.char, None if c.char == " " else c.fg, c.bg)


def track(t):
    """Rows 7 to 17, where the title card stands and the car moves: every cell's look."""
    return [[look(t.cell(col, row)) for col in range(1, 81)] for row in range(7, 18)]


def track_difference(before, after):
    """The first cell of rows 7 to 17 that differs, as text, or None."""
    for r, (a, b) in enumerate(zip(before, after)):
        for col, (x, y) in enumerate(zip(a, b)):
            if x != y:
                return "cell (%d,%d) was %r, is %r" % (col + 1, r + 7, x, y)
    return None


def answer_right(t, checks, mono):
    """Answers questions until one is right, watching its reward animation."""
    for _ in range(60):
        question = wait_for_question(t)
        key = TRIVIA_KEYS.get(question, "1")
        before = track(t)
        t.send(key)
        # Within the animation's 1.1 s (1.7 s in monochrome) the sign must show.
        deadline = time.monotonic() + 1.0
        sign = None
        while time.monotonic() < deadline and sign is None:
            t.pump(0.005)
            if t.text(10, 51, 54) == "GO!!" and t.text(12, 51, 54) == "GO!!":
                if mono or t.cell(51, 10).fg == WHITE:  # in colour: the lit half of its blink
                    sign = (t.cell(51, 10), t.cell(50, 8), t.cell(55, 14))
        if sign is None:
            if "is correct!" in t.text(25):
                checks.true(False, "a right answer (%r) showed no GO!! sign" % question)
                return
            continue  # a wrong guess: try the next question
        go, corner, far_corner = sign
        checks.equal(go.bg, BLACK, "GO!! background")
        checks.equal(corner.bg, BLACK if mono else GREEN, "sign box (50,8) background")
        checks.equal(far_corner.bg, BLACK if mono else GREEN, "sign box (55,14) background")
        # Afterwards the card is back exactly as it was.
        time.sleep(1.8 if mono else 1.3)
        t.settle()
        diff = track_difference(before, track(t))
        checks.true(diff is None, "rows 7-17 after the reward animation: %s" % diff)
        checks.true(t.running(), "the program still runs after the animation")
        return
    checks.true(False, "no right answer in 60 questions")


def reward_animation(exe, mono):
    checks = Checks()
    with ZarnipTerm(exe, no_color=mono) as t:
        answer_right(t, checks, mono)
        time.sleep(2.0)  # Escape typed during an animation would be flushed with it
        t.settle()
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code after Escape")
        finish(checks, t)


def test_reward_animation_colour(exe):
    reward_animation(exe, mono=False)


def test_reward_animation_monochrome(exe):
    reward_animation(exe, mono=True)


def reward_length(t, key, before):
    """Sends the answer key and follows the track to its restored card: the seconds from the key
    to the restored card, or None when no animation ran (a wrong answer)."""
    sent = time.monotonic()
    t.send(key)
    moved = False
    while time.monotonic() - sent < 4.0:
        t.pump(0.003)
        now = time.monotonic()
        same = track_difference(before, track(t)) is None
        if not same:
            moved = True
        elif moved:
            return now - sent
        elif "out of" in t.text(3) and "is correct!" not in t.text(25) and now - sent > 0.5:
            return None
    return None


def test_rewards_after_a_pause_keep_their_length(exe):
    """Two rewards, each answered after a few idle seconds, take their 1.10 s: the delay schedule
    starts afresh after a wait instead of catching up (0.02 s) or running late."""
    answers.load_data()
    checks = Checks()
    lengths = []
    with ZarnipTerm(exe) as t:
        for _ in range(40):
            question = wait_for_question(t)
            kind, digit, _ = answers.plan(question, t, checks)
            key = TRIVIA_KEYS.get(question) if kind == "trivia" else (str(digit) if digit else None)
            if key is None:
                t.send("1")
                t.wait_for(lambda s: s.text(19, 2).strip() != question, timeout=5,
                           what="the next question")
                continue
            time.sleep(3.0)  # the pause before answering
            t.pump(0)
            before = track(t)
            length = reward_length(t, key, before)
            checks.true(length is not None, "the right answer to %r ran no animation" % question)
            if length is None:
                break
            lengths.append(length)
            if len(lengths) == 2:
                break
        checks.equal(len(lengths), 2, "two rewards measured")
        for n, length in enumerate(lengths, 1):
            checks.true(1.0 <= length <= 1.7,
                        "reward %d after a 3 s pause took %.3f s (1.10 s nominal)" % (n, length))
        print("  reward lengths after a pause: %s" % ", ".join("%.3f s" % x for x in lengths))
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code after Escape")
        finish(checks, t)


def screen_saver(exe, mono):
    checks = Checks()
    with ZarnipTerm(exe, no_color=mono) as t:
        wait_for_question(t)
        before = track(t)
        idle_since = time.monotonic()
        # The car starts to move after twenty to twenty-one idle seconds, not before.
        t.wait_for(lambda s: track_difference(before, track(s)) is not None, timeout=25,
                   what="the screen saver")
        idle = time.monotonic() - idle_since
        checks.true(19.5 <= idle <= 22.0, "the screen saver started after %.2f s idle" % idle)
        # Let it run a little, then wake it with a digit: that digit answers the question.
        time.sleep(3.0)
        t.pump(0)
        moving = track_difference(before, track(t))
        checks.true(moving is not None, "the saver's picture 3 s in differs from the card")
        woken = time.monotonic()
        t.send("1")
        t.wait_for(lambda s: "out of 1" in s.text(3), timeout=2,
                   what="the waking key counted as the answer")
        # Wherever the car is, even in the long still pause, the key ends the wait at once.
        late = time.monotonic() - woken
        checks.true(late < 0.5, "the saver answered its waking key after %.2f s" % late)
        time.sleep(1.8)  # a right answer plays the reward animation first
        t.settle()
        diff = track_difference(before, track(t))
        checks.true(diff is None, "rows 7-17 after the screen saver: %s" % diff)
        t.send(ESC)
        checks.equal(t.wait_exit(), 0, "exit code after Escape")
        finish(checks, t)


def test_screen_saver_colour(exe):
    screen_saver(exe, mono=False)


def test_screen_saver_monochrome(exe):
    screen_saver(exe, mono=True)


if __name__ == "__main__":
    run_tests(sys.argv[1])
