#!/usr/bin/env bash
# Builds the browser edition and plays it in headless Chromium (tests/web/web_test.mjs), against
# the site served on 127.0.0.1. Screenshots go to build-web/screenshots/, the figures the test
# measured to build-web/web-figures.json. Needs what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh
# The test's own packages, as the lock file pins them (no browser download: it drives Debian's).
if [ ! -d tests/web/node_modules/playwright-core ] ||
  [ tests/web/package-lock.json -nt tests/web/node_modules ]; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi
node tests/web/web_test.mjs
