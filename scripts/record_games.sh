#!/usr/bin/env bash
# Plays whole seeded quizzes on the shipped data (the virtual platform of the unit tests) and
# writes their transcripts: every question with its choices, the keys taken as right, the key
# typed, and each game's score. Two builds that behave alike write identical files, so a change
# that should not alter play is checked with a diff of two recordings.
# The games are played by a unit test, so the build needs its tests (scripts/game-tests.sh).
# Usage: scripts/record_games.sh [build-dir] [games] [out-file]   (defaults: build, 20, stdout)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
games=${2:-20}
out=${3:-/dev/stdout}
. scripts/game-tests.sh
build_game_tests "$build" record_games.sh zarnip_trailer
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
ZARNIP_GAMES=$games ZARNIP_TRANSCRIPT=$tmp \
  "$build/tests/zarnip_tests" --gtest_filter='FullGame.SeveralSeededGames*' >/dev/null
cat "$tmp" >"$out"
