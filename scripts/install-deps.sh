#!/usr/bin/env bash
# Installs from Debian's packages what the build and the tests need.
#   scripts/install-deps.sh build    the build alone: g++, CMake, make, the terminfo library
#   scripts/install-deps.sh          everything scripts/test.sh runs: the build, GoogleTest,
#                                    python3-pyte (the e2e tests' terminal emulator), groff (the
#                                    man page check), clang, clang-tidy and clang-format 14, dpkg-dev
#                                    and debhelper (the Debian packages), GNU screen and tmux (the colours
#                                    inside a terminal multiplexer), lintian, desktop-file-utils
#                                    and appstream (the package's checkers), strace (the
#                                    system calls scripts/measure-startup.py counts)
#   scripts/install-deps.sh pictures what scripts/render-screens.py needs: python3-pyte,
#                                    python3-pil, fonts-dejavu-core
#   scripts/install-deps.sh graph    graphviz, whose dot draws the layers' graph (README)
#   scripts/install-deps.sh web      the browser edition (scripts/test-web.sh): emscripten,
#                                    console-data (the VGA font the page draws with), the three
#                                    engines the site is played in (chromium and its font,
#                                    firefox-esr, webkit2gtk-driver with the MiniBrowser, and xvfb
#                                    for its window), npm (the lock files bring the rest), brotli
#                                    (the site's compressed files)
# As root it installs what is missing. Otherwise it names what is missing and the apt-get line;
# it fails only when the build itself cannot run.
set -euo pipefail

build_packages=(g++ cmake make)
test_packages=(libgtest-dev ncurses-bin python3-pyte groff-base clang-14 clang-tidy-14 clang-format-14 dpkg-dev debhelper
  screen tmux lintian desktop-file-utils appstream strace)
web_packages=(emscripten console-data chromium fonts-dejavu-core firefox-esr webkit2gtk-driver xvfb npm
  brotli)
case "${1:-}" in
  build) wanted=("${build_packages[@]}") ;;
  pictures) wanted=(python3-pyte python3-pil fonts-dejavu-core) ;;
  graph) wanted=(graphviz) ;;
  web) wanted=("${web_packages[@]}") ;;
  *) wanted=("${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}") ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

missing=()
for p in "${wanted[@]}"; do
  if [ "$p" = python3-pyte ]; then
    /usr/bin/python3 -c 'import pyte' >/dev/null 2>&1 || missing+=("$p")
  elif [ "$p" = npm ]; then
    command -v npm >/dev/null 2>&1 || missing+=("$p")  # it may come with another Node.js
  else
    installed "$p" || missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi

echo "Not installed: ${missing[*]}" >&2
echo "Install them with: sudo apt-get install ${missing[*]}" >&2
for p in "${missing[@]}"; do
  for b in "${build_packages[@]}"; do
    [ "$p" = "$b" ] && { echo "The build needs $p." >&2; exit 1; }
  done
done
exit 0
