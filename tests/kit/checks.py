"""Collecting a test's differences and running a file's tests, each reported on a line."""

import inspect
import sys
import time

from kit.term import TestFailure


class Checks:
    """Collects differences so a test reports all of them, then exits non-zero if any."""

    def __init__(self):
        self.failures = []

    def equal(self, got, want, what):
        if got != want:
            self.failures.append("%s: got %r, want %r" % (what, got, want))
        return got == want

    def true(self, cond, what):
        if not cond:
            self.failures.append(what)
        return bool(cond)

    def cells(self, term, row, col_from, text, fg, bg, what):
        """Each cell from (col_from, row) holds text's characters in fg on bg."""
        ok = True
        for i, ch in enumerate(text):
            c = term.cell(col_from + i, row)
            if (c.char, c.fg, c.bg) != (ch, fg, bg):
                self.failures.append("%s: cell (%d,%d) is %r, want %r in %d on %d" % (
                    what, col_from + i, row, c, ch, fg, bg))
                ok = False
                break
        return ok


def file_tests(module):
    """The test functions of a module: each function whose name starts with test_, in the order
    the file defines them."""
    return [f for name, f in vars(module).items()
            if name.startswith("test_") and inspect.isfunction(f) and f.__module__ == module.__name__]


def run_tests(exe, module="__main__"):
    """Runs each test(exe) of the file run (or of module) and reports; exits 1 if any failed."""
    tests = file_tests(sys.modules[module])
    failed = 0
    for test in tests:
        name = test.__name__
        start = time.monotonic()
        try:
            test(exe)
        except Exception as e:  # report every kind of failure and go on with the next test
            failed += 1
            print("FAIL %s (%.2f s)\n%s: %s" % (name, time.monotonic() - start,
                                                type(e).__name__, e))
        else:
            print("ok   %s (%.2f s)" % (name, time.monotonic() - start))
    print("%d of %d passed" % (len(tests) - failed, len(tests)))
    if not tests:
        print("no test_ functions found")
    sys.exit(1 if failed or not tests else 0)


def finish(checks, term=None):
    """Raises with every collected difference (and the screen) if there were any."""
    if checks.failures:
        message = "\n".join(checks.failures)
        if term is not None:
            message += "\n" + term.dump()
        raise TestFailure(message)
