#!/usr/bin/env bash
# Installs from Debian's packages what the build and the tests need beyond g++ and CMake:
# GoogleTest for the unit tests, python3-pyte (a terminal emulator) for the end-to-end tests.
set -euo pipefail

missing=()
dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1 || missing+=(python3-pyte)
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
