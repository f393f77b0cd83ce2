"""A quiz from a seed, played by a fixed key rule, as a transcript: each question as the screen
shows it (rows 19 to 24) and the key answered, so two runs, or two editions, can be compared.
  python3 tests/kit/seeded.py EXE SEED COUNT    prints the transcript as JSON"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from kit.answers import count_choices  # noqa: E402
from kit.quiz import wait_for_question  # noqa: E402
from kit.term import ESC, ZarnipTerm  # noqa: E402

# The rows a question and its choices stand on.
QUESTION_ROWS = range(19, 25)


def rule_key(answered, choices):
    """The key the rule presses for the question after `answered` answers: the choices in turn."""
    return str(1 + answered % choices)


def transcript_entry(rows, key):
    """One question as the transcript holds it: its rows, right-trimmed, and the key pressed."""
    return {"rows": [row.rstrip() for row in rows], "key": key}


def play_seeded(exe, seed_args, count, no_color=False):
    """Plays `count` answers of the quiz that seed_args (e.g. ("--seed", "7")) start."""
    transcript = []
    with ZarnipTerm(exe, args=seed_args, no_color=no_color) as t:
        for answered in range(count):
            wait_for_question(t, asked=answered)
            choices = count_choices(t)
            key = rule_key(answered, choices)
            transcript.append(transcript_entry([t.text(row) for row in QUESTION_ROWS], key))
            t.send(key)
        t.send(ESC)
        t.wait_exit()
    return transcript


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    print(json.dumps(play_seeded(sys.argv[1], ("--seed", sys.argv[2]), int(sys.argv[3]))))
