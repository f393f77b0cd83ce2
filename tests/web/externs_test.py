#!/usr/bin/env python3
"""Every member of the page's hand-over (Module.zarnip) that the program's JavaScript functions
use is named in the compressor's externs, as scripts/closure-externs.py makes them from the
sources: one left out is renamed by the compressor, and the page then never hears of a frame.

  python3 tests/web/externs_test.py
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
SCRIPT = os.path.join(TOP, 'scripts', 'closure-externs.py')


def used_members(source):
    """The members of Module.zarnip (or of a local named zarnip) the source reads or calls."""
    return set(re.findall(r'\bzarnip\.([A-Za-z_]\w*)', source))


def declared_members(externs):
    return set(re.findall(r'^ZarnipShared\.([A-Za-z_]\w*);', externs, re.M))


def externs_of(sources):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'externs.js')
        subprocess.run([sys.executable, SCRIPT, out] + sources, check=True)
        with open(out) as f:
            return f.read()


def main():
    # The check itself: a member used and not declared is found.
    assert used_members('Module.zarnip.present(x); zarnip.wake = null;') == {'present', 'wake'}
    assert declared_members('ZarnipShared.present;\nZarnipShared.wake;\n') == {'present', 'wake'}
    # The script names what an EM_JS body uses, and nothing from outside one.
    with tempfile.TemporaryDirectory() as tmp:
        sample = os.path.join(tmp, 'sample.cpp')
        with open(sample, 'w') as f:
            f.write('int outside = thing.member;\n'
                    'EM_JS(void, f, (int x), {\n  Module.zarnip.present(x);  // a.comment\n});\n'
                    'EM_ASYNC_JS(int, g, (), {\n  return chunk.bytes.length;\n});\n')
        got = declared_members(externs_of([sample]))
        assert got == {'zarnip', 'present', 'bytes', 'length'}, got
    with open(os.path.join(TOP, 'src', 'browser', 'browser_machine.cpp')) as f:
        used = used_members(f.read())
    declared = declared_members(externs_of(sorted(glob.glob(os.path.join(TOP, 'src', '*',
                                                                          '*.cpp')))))
    missing = sorted(used - declared)
    if not used or missing:
        print('the compressor\'s externs lack the hand-over members %s' % missing)
        return 1
    print('externs: %d members used, all declared' % len(used))
    return 0


if __name__ == '__main__':
    sys.exit(main())
