#!/usr/bin/env python3
"""Writes the externs file that keeps the Closure compiler (emcc --closure 1) from renaming what
the program's JavaScript functions share with the page: every property name the bodies of the
EM_JS and EM_ASYNC_JS functions in the given C++ files use (Module.zarnip, its members, those of
the objects the page hands over). Made from the sources at each build, so a new member needs no
list kept by hand; a name that did not need keeping only costs a few bytes.

  scripts/closure-externs.py OUT.js SOURCE.cpp...
"""
import re
import sys

START = re.compile(r'^\s*EM_(?:ASYNC_)?JS\(')
PROPERTY = re.compile(r'\.\s*([A-Za-z_$][\w$]*)')


def js_properties(text):
    """The property names used in the bodies of the file's JavaScript functions."""
    names, inside = set(), False
    for line in text.splitlines():
        if START.match(line):
            inside = True
        if inside:
            code = re.sub(r'//.*', '', line)
            code = re.sub(r"'[^']*'|\"[^\"]*\"", '', code)
            names.update(n for n in PROPERTY.findall(code) if not n.isdigit())
            if line.startswith('});'):
                inside = False
    return names


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    names, sources = set(), []
    for path in argv[1:]:
        with open(path, encoding='utf-8') as f:
            found = js_properties(f.read())
        if found:
            names |= found
            sources.append(path)
    if not names:
        print('closure-externs: no EM_JS functions in ' + ' '.join(argv[1:]), file=sys.stderr)
        return 1
    lines = ['/**', ' * @fileoverview What the page shares with zarnip.js, from '
             + ', '.join(sources) + ' (scripts/closure-externs.py).', ' * @externs', ' */',
             '/** @const */', 'var ZarnipShared = {};']
    lines += [f'ZarnipShared.{n};' for n in sorted(names)]
    with open(argv[0], 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
