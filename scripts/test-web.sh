#!/usr/bin/env bash
# Builds the browser edition and plays it in headless Chromium (tests/web/web_test.mjs), against
# the site served on 127.0.0.1. Screenshots go to build-web/screenshots/, the figures the test
# measured to build-web/web-figures.json. Needs what scripts/install-deps.sh installs.
# Everything the run writes stays in build-web/: the test's npm packages and npm's cache, the
# browser's profile and caches (HOME and the XDG folders point there for the run).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh
scratch=$PWD/build-web/test-home
mkdir -p "$scratch"
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
  XDG_DATA_HOME=$scratch/data npm_config_cache=$scratch/npm-cache npm_config_update_notifier=false
# The test's own packages, as the lock file pins them (no browser download: it drives Debian's).
packages=build-web/test-node
if [ ! -d "$packages/node_modules/playwright-core" ] ||
  ! cmp -s tests/web/package-lock.json "$packages/package-lock.json"; then
  mkdir -p "$packages"
  cp tests/web/package.json tests/web/package-lock.json "$packages/"
  (cd "$packages" && npm ci --no-audit --no-fund --loglevel=error)
fi
node tests/web/web_test.mjs
