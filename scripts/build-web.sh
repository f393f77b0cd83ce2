#!/usr/bin/env bash
# Builds the browser edition into build-web/site/, a static folder to serve as it is:
# index.html, its style sheet and scripts (the console drawn on a canvas, the VGA font's glyphs
# made from Debian's console-data), zarnip.js and zarnip.wasm (the quiz with its packed data),
# the web app manifest with its icons, and the service worker that keeps the site for offline
# play. Needs Debian's emscripten, console-data and npm (for the browser test's packages).
# The web preset of CMakePresets.json does the work; the trailer comes from the gcc preset's
# packer (build/trailer.bin).
#   scripts/build-web.sh && python3 -m http.server -b 127.0.0.1 -d build-web/site
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZARNIP_JOBS:-$(nproc 2>/dev/null || echo 2)}
jobs=$((jobs > 8 ? 8 : jobs))

# The trailer, packed from data/ by the native packer.
cmake --preset gcc >/dev/null
cmake --build --preset gcc -j "$jobs" --target zarnip_trailer

# The program, compiled to WebAssembly, and the site around it.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
site=build-web/site
# What a browser is sent (web/tools/site-sizes.py wrote it as the site was built), and what the
# folder holds with the .gz and .br copies a server may send instead.
/usr/bin/python3 - "$site" build-web/site-sizes.json "$(du -sb "$site" | cut -f1)" <<'SIZES'
import json, sys
site, sizes, disk = sys.argv[1], json.load(open(sys.argv[2]))['site'], int(sys.argv[3])
print(f"site: {site}: {sizes['bytes']:,} bytes in {sizes['files']} files, sent compressed "
      f"{sizes['gzip']:,} (gzip) or {sizes['brotli']:,} (brotli); {disk:,} bytes on disk with "
      f"the .gz and .br copies")
SIZES
