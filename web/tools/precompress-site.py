#!/usr/bin/env python3
"""Writes NAME.gz (gzip -9n) and NAME.br (brotli, best quality) beside every file of the site,
so that a server can send the compressed form as it is; with --check, finds that each one is
there and gives back its original byte for byte, and that none is left over from a file that is
gone.

  web/tools/precompress-site.py build-web/site
  web/tools/precompress-site.py --check build-web/site
"""
import gzip
import os
import subprocess
import sys

FORMS = ('.gz', '.br')


def originals(site):
    return sorted(n for n in os.listdir(site)
                  if not n.endswith(FORMS) and os.path.isfile(os.path.join(site, n)))


def compress(site):
    for name in originals(site):
        path = os.path.join(site, name)
        # -n: no name or time in the header, so the same file always gives the same bytes.
        subprocess.run(['gzip', '-9nkf', path], check=True)
        subprocess.run(['brotli', '-kf', '-q', '11', path], check=True)


def ungzip(path):
    with open(path, 'rb') as f:
        return gzip.decompress(f.read())


def unbrotli(path):
    return subprocess.run(['brotli', '-dc', path], check=True, capture_output=True).stdout


def check(site):
    faults = []
    names = originals(site)
    for name in names:
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        for form, unpack in (('.gz', ungzip), ('.br', unbrotli)):
            packed = os.path.join(site, name + form)
            if not os.path.exists(packed):
                faults.append(f'{name}{form} is missing')
            elif unpack(packed) != data:
                faults.append(f'{name}{form} does not give back {name}')
    for name in os.listdir(site):
        if name.endswith(FORMS) and name[:-3] not in names:
            faults.append(f'{name} is left from a file the site no longer has')
    for fault in faults:
        print(f'precompress-site: {fault}', file=sys.stderr)
    if not names:
        faults.append('no files')
        print(f'precompress-site: {site} holds no files', file=sys.stderr)
    return 1 if faults else 0


def main(argv):
    if argv[:1] == ['--check'] and len(argv) == 2:
        return check(argv[1])
    if len(argv) == 1:
        compress(argv[0])
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
