#!/usr/bin/env bash
# Builds the browser edition into build-web/site/, a static folder to serve as it is:
# index.html, the page script and theme, zarnip.js and zarnip.wasm (the quiz with its packed
# data), and the terminal widget's files. Needs Debian's emscripten and npm (for the widget).
#   scripts/build-web.sh && python3 -m http.server --bind 127.0.0.1 -d build-web/site
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$((jobs > 8 ? 8 : jobs))
# Debian's emscripten finds its JavaScript modules there when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The trailer, packed from data/ by the native packer.
cmake -S . -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DZARNIP_TESTS=OFF >/dev/null
cmake --build "$out/host" -j "$jobs" --target zarnip_trailer

# The program, compiled to WebAssembly.
emcmake cmake -S . -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release \
  -DZARNIP_TRAILER="$PWD/$out/host/trailer.bin" >/dev/null
cmake --build "$out/wasm" -j "$jobs"

# The widget, as the lock file pins it.
if [ ! -d web/node_modules/@xterm/xterm ] || [ web/package-lock.json -nt web/node_modules ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/zarnip-page.js web/vga-theme.js "$site/"
cp "$out/wasm/zarnip.js" "$out/wasm/zarnip.wasm" "$site/"
cp web/node_modules/@xterm/xterm/lib/xterm.js web/node_modules/@xterm/xterm/css/xterm.css "$site/"
echo "site: $site ($(du -sb "$site" | cut -f1) bytes)"
