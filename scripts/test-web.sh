#!/usr/bin/env bash
# Builds the browser edition (scripts/build-web.sh) and plays it in Chromium, Firefox and WebKit
# side by side (tests/web/web_test.mjs, the web preset's ctest), against the site served on
# 127.0.0.1. Screenshots go to build-web/screenshots/ENGINE/, the figures the test measured to
# build-web/web-figures.json. Needs what scripts/install-deps.sh installs. What the run writes
# stays in build-web/: the test's npm packages and npm's cache, the browser's profile and caches.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh
ctest --preset web
