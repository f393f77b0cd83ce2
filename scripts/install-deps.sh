#!/usr/bin/env bash
# Installs from Debian's packages what the build and the tests need beyond g++ and CMake:
# GoogleTest for the unit tests, python3-pyte (a terminal emulator) for the end-to-end tests,
# and what the browser edition's build and test need.
set -euo pipefail

missing=()
dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1 || missing+=(python3-pyte)
# The browser edition: Debian's emscripten builds it, Debian's chromium plays its test (npm brings
# the widget and the test driver from the lock files in web/ and tests/web/).
command -v emcc >/dev/null 2>&1 || missing+=(emscripten)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "The tests need these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
