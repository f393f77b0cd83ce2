#!/usr/bin/env bash
# Prints the mix of question kinds seen over whole seeded quizzes on the shipped data, the label
# odds of the line question, the count of questions where a choice marked wrong is true by
# data/*.tsv (the test fails unless it is 0), and the questions that look wrong because of the data.
# The games are played by the unit test FullGame.* on the virtual platform, so the build needs its
# tests (GoogleTest): a build folder not configured yet is configured with them; the quick start's
# build (-DZARNIP_TESTS=OFF) is refused with the command that turns them on.
# Usage: scripts/question_mix.sh [build-dir] [games]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export ZARNIP_GAMES=${2:-10}
. scripts/game-tests.sh
build_game_tests "$build" question_mix.sh
"$build/tests/zarnip_tests" --gtest_filter='FullGame.*' | sed -n '/^question mix/,/^\[/p;/^line question labels/,/^\[/p' | grep -v '^\['
