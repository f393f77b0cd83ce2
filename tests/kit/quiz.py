"""The quiz screen as a test reads it: the trivia rows and their right keys, the display form of
a stored name, the status line, and waiting for the next question."""

import collections
import os

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# One trivia row: its number, the statement as shown on row 19, the key that answers it right,
# the stored text echoed before " is correct!", and its choices as stored.
TriviaRow = collections.namedtuple("TriviaRow", "row statement key echo choices")


def read_trivia(path=os.path.join(TESTS, "support", "trivia.tsv")):
    """The twenty rows of the trivia fixture the unit tests read too, by statement."""
    table = {}
    with open(path, encoding="ascii") as f:
        for line in list(f)[1:]:
            row, statement, right, choices = line.rstrip("\n").split("\t")
            choices = choices.split("|")
            table[statement] = TriviaRow(int(row), statement, right, choices[int(right) - 1],
                                         choices)
    return table


TRIVIA = read_trivia()
TRIVIA_KEYS = {statement: row.key for statement, row in TRIVIA.items()}


def cap(name):
    """The display form of a stored name, word by word."""
    s = list(name[:30])
    if not s:
        return ""
    def lower(c):
        return "a" <= c <= "z"
    if lower(s[0]):
        s[0] = s[0].upper()
    if len(s) >= 2 and lower(s[1]) and "".join(s).find(" ") == 2:
        s[1] = s[1].upper()
    for x in range(1, len(s)):
        if lower(s[x]) and s[x - 1] == " ":
            blank = "".join(s[x:x + 100]).find(" ")
            if blank == -1 or blank >= 4:
                s[x] = s[x].upper()
    return "".join(s)


def status(t):
    """The status line on row 3 from column 55."""
    return t.text(3, 55).rstrip()


def question_shown(t):
    """A whole question is on the screen: its text on row 19 and choice 1 on row 21."""
    return t.text(19, 2).strip() != "" and t.text(21, 10, 12) == "1  "


def wait_for_question(t, asked=None, timeout=20, quiet=0.2):
    """Waits until a whole question stands on the screen and the program waits for a key (with
    `asked`: the question after that many counted answers, no echo left on row 25); returns
    its text. `quiet`: the seconds without output that show the program waits."""
    def ready(s):
        if not question_shown(s):
            return False
        return asked is None or (status(s).endswith(" out of %d" % asked)
                                 and " is correct!" not in s.text(25))
    what = "a question" if asked is None else "the question after %d answers" % asked
    t.wait_for(ready, timeout=timeout, what=what)
    t.settle(quiet)
    return t.text(19, 2).rstrip()
