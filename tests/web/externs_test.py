#!/usr/bin/env python3
"""Every member of the page's hand-over (Module.zarnip) that the program's JavaScript functions
use is named in the compressor's externs: one left out is renamed by the compressor, and the
page then never hears of a frame.

  python3 tests/web/externs_test.py
"""
import os
import re
import sys

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')


def used_members(source):
    """The members of Module.zarnip (or of a local named zarnip) the source reads or calls."""
    return set(re.findall(r'\bzarnip\.([A-Za-z_]\w*)', source))


def declared_members(externs):
    return set(re.findall(r'^ZarnipHandOver\.([A-Za-z_]\w*);', externs, re.M))


def main():
    with open(os.path.join(TOP, 'src', 'console', 'web_platform.cpp')) as f:
        used = used_members(f.read())
    with open(os.path.join(TOP, 'web', 'closure', 'externs.js')) as f:
        declared = declared_members(f.read())
    # The check itself: a member used and not declared is found.
    assert used_members('Module.zarnip.present(x); zarnip.wake = null;') == {'present', 'wake'}
    assert declared_members('ZarnipHandOver.present;\nZarnipHandOver.wake;\n') == {'present', 'wake'}
    missing = sorted(used - declared)
    if not used or missing:
        print('web/closure/externs.js lacks the hand-over members %s' % missing)
        return 1
    print('externs: %d members used, all declared' % len(used))
    return 0


if __name__ == '__main__':
    sys.exit(main())
