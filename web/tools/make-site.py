#!/usr/bin/env python3
"""Finishes the site folder: the icons (the title card's car, from icons/ when the repository
has them) and the web app manifest that names them, then the service worker with the list of
the site's files and a version that changes with any of them.
  web/tools/make-site.py SITE SOURCE_DIR"""

import hashlib
import json
import os
import shutil
import sys

NAME = "Zarnip 1.01: A Boston Transit Quiz"


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    site, source = sys.argv[1], sys.argv[2]
    icons = []
    # The sizes an installed web app asks for (192 and 512), the page's own icon (128), and
    # one a launcher may cut to its shape (maskable: the picture inside the middle 80%).
    for size, name, purpose in ((128, "zarnip-128.png", "any"), (192, "zarnip-192.png", "any"),
                                (512, "zarnip-512.png", "any"),
                                (512, "maskable-512.png", "maskable")):
        png = os.path.join(source, "icons", name)
        if os.path.exists(png):
            shown = f"icon-{size}.png" if purpose == "any" else f"icon-{purpose}-{size}.png"
            shutil.copyfile(png, os.path.join(site, shown))
            icons.append({"src": shown, "sizes": f"{size}x{size}", "type": "image/png",
                          "purpose": purpose})
    svg = os.path.join(source, "icons", "zarnip.svg")
    if os.path.exists(svg):
        shutil.copyfile(svg, os.path.join(site, "icon.svg"))
        icons.append({"src": "icon.svg", "sizes": "any", "type": "image/svg+xml"})
    manifest = {"id": "./", "name": NAME, "short_name": "Zarnip", "start_url": "./", "scope": "./",
                "display": "standalone", "background_color": "#000000",
                "theme_color": "#000000", "icons": icons}
    with open(os.path.join(site, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")

    # The page names its icon only when there is one.
    index = os.path.join(site, "index.html")
    with open(index) as f:
        page = f.read()
    link = '<link rel="icon" href="icon-128.png" type="image/png">\n'
    if not icons:
        page = page.replace(link, "")
    with open(index, "w") as f:
        f.write(page)

    files = sorted(n for n in os.listdir(site) if n != "sw.js" and not n.endswith((".gz", ".br")))
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(source, "web", "sw.js")) as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", ", ".join(["'./'"] + [f"'{n}'" for n in files]))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(worker)


if __name__ == "__main__":
    main()
