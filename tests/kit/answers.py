"""The right answer to a data-driven question on the screen, from what data/ says: a line, a
commuter-rail, a subway-and-bus or a point-of-interest question. load_data() reads data/ once;
plan() reads a question off the screen."""

import os
import re

from kit.quiz import TESTS, cap

DATA = os.path.join(os.path.dirname(TESTS), "data")


def read_lines(path=os.path.join(TESTS, "support", "subway_lines.tsv")):
    """The eight lines of the network as published, the file the unit tests read too: line
    number -> its stop names in order."""
    lines = {}
    with open(path, encoding="ascii") as f:
        for row in list(f)[1:]:
            line, stop, name = row.rstrip("\n").split("\t")
            lines.setdefault(int(line), []).append((int(stop), name))
    return {n: [name for _, name in sorted(stops)] for n, stops in lines.items()}


LINES = read_lines()
LABELS = {1: "GREEN E Heath LINE", 2: "GREEN B Boston College LINE",
          3: "GREEN C Cleveland Circle LINE", 4: "GREEN D Riverside LINE", 5: "RED LINE",
          6: "RED LINE", 7: "ORANGE LINE", 8: "BLUE LINE"}
SUBWAY = {name for names in LINES.values() for name in names}


def read_data_rules(path=os.path.join(os.path.dirname(TESTS), "src", "transit", "data_rules.h")):
    """The quiz's fixed data rules, read from the one header the program and the packer
    compile: the tables of string literals, Booleans and numbers it holds, by name."""
    with open(path, encoding="ascii") as f:
        text = f.read()

    def rows(name):
        """The rows of the table `name`, each a tuple of its literals (strings, true, false);
        a table of plain strings gives one-string rows."""
        body = re.search(r"\b%s\{(.*?)\};" % name, text, re.S).group(1)
        token = r'"([^"]*)"|\b(true|false)\b'
        found = [tuple(a or b for a, b in re.findall(token, row))
                 for row in re.findall(r"\{([^{}]*)\}", body)]
        return found or [(a,) for a, _ in re.findall(token, body)]

    def number(name):
        return int(re.search(r"\b%s = (\d+);" % name, text).group(1))

    return {
        "asked_as": dict(rows("points_asked_as")),
        "answered_at": rows("points_answered_at"),
        "always_both": {row[0] for row in rows("always_both")},
        "street": (number("street_line"), number("street_first_stop"), number("street_last_stop")),
        "listed": {name: "True" if both == "true" else "False"
                   for name, both in rows("listed_stops")},
    }


RULES = read_data_rules()
_line, _first, _last = RULES["street"]
B_BRANCH_STREET = set(LINES[_line][_first - 1:_last])
ALWAYS_BOTH = RULES["always_both"]
LISTED = RULES["listed"]


def read_tsv(name):
    with open(os.path.join(DATA, name), encoding="ascii") as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return rows[1:]


def route_stops(name):
    """stop -> set of route numbers, from a routes file."""
    at = {}
    for row in read_tsv(name):
        for stop in row[1].split(" | "):
            at.setdefault(stop, set()).add(row[0])
    return at


BUS, RAIL, POINTS, SHOWN_STOP = {}, {}, [], {}


def load_data():
    """Reads data/ once: the stops of each bus route and commuter-rail line, the points, and
    the stored names of every display form."""
    if POINTS:
        return
    BUS.update(route_stops("routes.tsv"))
    RAIL.update(route_stops("commuter_rail.tsv"))
    POINTS.extend(read_tsv("points.tsv"))
    for stop in SUBWAY | set(BUS) | set(RAIL):
        SHOWN_STOP.setdefault(cap(stop), set()).add(stop)


def between(text, head, tail):
    if text.startswith(head) and text.endswith(tail) and len(text) >= len(head) + len(tail):
        return text[len(head):len(text) - len(tail)]
    return None


def choices(t, n):
    """The choice texts of rows 21.. as shown (after the digit and two blanks)."""
    out = []
    for x in range(1, n + 1):
        row = t.text(20 + x).rstrip()
        out.append(row[12:] if row[9:12] == "%d  " % x else None)
    return out


def count_choices(t):
    n = 0
    while n < 5 and t.text(21 + n, 10, 12) == "%d  " % (n + 1):
        n += 1
    return n


def line_choices_right(stop, shown):
    """The digits of a line question's shown labels that are right for stop: the labels of the
    lines it is on, and COMMUTER RAIL when a commuter-rail line stops there."""
    return [i + 1 for i, c in enumerate(shown)
            if any(LABELS[n] == c and stop in LINES[n] for n in LABELS)
            or (c == "COMMUTER RAIL" and stop in RAIL)]


def plan(question, t, checks):
    """(kind, digit, accepted echoes) for a question on the screen; digit None when the screen
    cannot tell the right answer (a listed name that also has records of its own)."""
    name = between(question, "What line is ", " a stop on?")
    if name is not None:
        stored = SHOWN_STOP.get(name, set()) & SUBWAY
        checks.equal(len(stored), 1, "one stored subway name is shown as %r" % name)
        stop = next(iter(stored), "")
        shown = choices(t, 3)
        # The echo is the line's own label, whichever right key was pressed.
        right = [i for i in line_choices_right(stop, shown) if shown[i - 1] != "COMMUTER RAIL"]
        checks.true(right, "a label of a line serving %r among %r" % (stop, shown))
        return "line", (right[0] if right else 1), {shown[i - 1] for i in right}
    name = between(question, "Is ", " a commuter rail stop?")
    if name is not None:
        stored = SHOWN_STOP.get(name, set())
        checks.equal(len(stored), 1, "one stored stop name is shown as %r" % name)
        rail = bool(stored & set(RAIL))
        checks.equal(choices(t, 2), ["True", "False"], "the commuter-rail choices")
        return "commuter", (1 if rail else 2), {"True " if rail else "False "}
    name = between(question, "", " is  BOTH  a subway and bus stop?")
    if name is not None:
        checks.equal(choices(t, 2), ["True", "False"], "the subway-and-bus choices")
        answers = set()
        for stop in SHOWN_STOP.get(name, set()):  # a question about a record
            both = (stop in SUBWAY and stop in BUS) or stop in B_BRANCH_STREET or stop in ALWAYS_BOTH
            answers.add("True" if both else "False")
        for stop, answer in LISTED.items():
            if cap(stop) == name:
                answers.add(answer)
        checks.true(answers, "%r is the name of a stop or of the list" % name)
        if len(answers) != 1:
            return "bus", None, set()
        answer = answers.pop()
        return "bus", (1 if answer == "True" else 2), {answer}
    name = between(question, "What stop is the point of interest ", " at?")
    if name is not None:
        right = set()
        for pname, pstop in POINTS:
            asked = next((a for prefix, a in RULES["asked_as"].items()
                          if pname.startswith(prefix)), pname)
            if cap(asked) != name:
                continue
            for prefix, stop in RULES["answered_at"]:  # a later rule wins
                if asked.startswith(prefix):
                    pstop = stop
            right.add(pstop[:30])
        checks.true(right, "%r is a point of data/points.tsv" % name)
        shown = choices(t, 4)
        for c in shown:
            checks.true(c in SHOWN_STOP, "choice %r is the display form of a stop" % c)
        digits = [i + 1 for i, c in enumerate(shown) if any(cap(s) == c for s in right)]
        checks.equal(len(digits), 1, "one choice of %r is the stop of %r" % (shown, name))
        if len(digits) != 1:
            return "point", None, set()
        return "point", digits[0], {s for s in right if cap(s) == shown[digits[0] - 1]}
    return "trivia", None, set()  # the trivia rows have their own test
