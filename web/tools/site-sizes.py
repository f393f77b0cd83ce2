#!/usr/bin/env python3
"""Reports what the site weighs, as a server sends it: the program's WebAssembly and script, and
the whole site, each as it is, gzip-compressed and brotli-compressed (the .gz and .br files the
build writes beside each file: web/tools/precompress-site.py), as JSON: printed, or written to
the file a second argument names.

  web/tools/site-sizes.py build-web/site [build-web/site-sizes.json]
"""
import json
import os
import sys


def sizes(site, name):
    path = os.path.join(site, name)
    out = {'bytes': os.path.getsize(path)}
    for form, key in (('.gz', 'gzip'), ('.br', 'brotli')):
        if not os.path.exists(path + form):
            sys.exit(f'site-sizes: {name}{form} is missing (web/tools/precompress-site.py {site})')
        out[key] = os.path.getsize(path + form)
    return out


def figures(site):
    names = sorted(n for n in os.listdir(site)
                   if not n.endswith(('.gz', '.br')) and os.path.isfile(os.path.join(site, n)))
    files = {n: sizes(site, n) for n in names}
    total = {key: sum(f[key] for f in files.values()) for key in ('bytes', 'gzip', 'brotli')}
    return {'wasm': files.get('zarnip.wasm'), 'js': files.get('zarnip.js'),
            'site': dict(files=len(names), **total), 'files': files}


def main(argv):
    if len(argv) not in (1, 2):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    text = json.dumps(figures(argv[0]), indent=2) + '\n'
    if len(argv) == 1:
        sys.stdout.write(text)
    else:
        with open(argv[1], 'w', encoding='utf-8') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
