#!/usr/bin/env bash
# Builds the browser edition into build-web/site/, a static folder to serve as it is:
# index.html, its style sheet and scripts (the console drawn on a canvas, the VGA font's glyphs
# made from Debian's console-data), zarnip.js and zarnip.wasm (the quiz with its packed data),
# the web app manifest with its icons, and the service worker that keeps the site for offline play.
# Needs Debian's emscripten and console-data (scripts/install-deps.sh web).
#   scripts/build-web.sh && python3 -m http.server -b 127.0.0.1 -d build-web/site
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

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/page.css web/console-canvas.js web/zarnip-page.js "$site/"
python3 web/make-font.py "$site/vga-font.js"
cp "$out/wasm/zarnip.js" "$out/wasm/zarnip.wasm" "$site/"

# The icons, the title card's car (icons/), and the manifest that names them.
icons=()
for size in 128 256; do
  if [ -f "icons/zarnip-$size.png" ]; then
    cp "icons/zarnip-$size.png" "$site/icon-$size.png"
    icons+=("{\"src\": \"icon-$size.png\", \"sizes\": \"${size}x$size\", \"type\": \"image/png\"}")
  fi
done
if [ -f icons/zarnip.svg ]; then
  cp icons/zarnip.svg "$site/icon.svg"
  icons+=('{"src": "icon.svg", "sizes": "any", "type": "image/svg+xml"}')
fi
icon_list=$(IFS=,; echo "${icons[*]:-}")
cat >"$site/manifest.webmanifest" <<MANIFEST
{
  "name": "Zarnip 1.01: A Boston Transit Quiz",
  "short_name": "Zarnip",
  "start_url": "./",
  "scope": "./",
  "display": "standalone",
  "background_color": "#000000",
  "theme_color": "#000000",
  "icons": [$icon_list]
}
MANIFEST
if [ -f "$site/icon-128.png" ]; then
  sed -i 's|<link rel="icon" href="[^"]*" type="image/png">|<link rel="icon" href="icon-128.png" type="image/png">|' "$site/index.html"
else
  sed -i '/<link rel="icon"/d' "$site/index.html"
fi

# The service worker, with the site's files and a version that changes with any of them.
files=$(cd "$site" && ls | sort)
version=$(cd "$site" && cat $files | sha256sum | cut -c1-16)
list="'./'"
for f in $files; do list="$list, '$f'"; done
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$list|" web/sw.js >"$site/sw.js"
echo "site: $site ($(du -sb "$site" | cut -f1) bytes)"
