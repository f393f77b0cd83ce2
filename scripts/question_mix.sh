#!/usr/bin/env bash
# Prints the mix of question kinds seen over whole seeded quizzes on the shipped data, the label
# odds of the line question, the count of questions where a choice marked wrong is true by
# data/*.tsv (the test fails unless it is 0), and the questions that look wrong because of the data.
# Usage: scripts/question_mix.sh [build-dir] [games]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export ZARNIP_GAMES=${2:-10}
cmake --build "$build" --target zarnip_tests >/dev/null
"$build/tests/zarnip_tests" --gtest_filter='FullGame.*' | sed -n '/^question mix/,/^\[/p;/^line question labels/,/^\[/p' | grep -v '^\['
