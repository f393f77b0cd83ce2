#!/usr/bin/env bash
# Builds and runs every test: the unit tests, the same again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the end-to-end tests against build/zarnip in a terminal emulator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZARNIP_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE e2e

# The browser edition: built with Emscripten and played in headless Chromium.
scripts/test-web.sh
