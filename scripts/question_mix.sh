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
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DZARNIP_TESTS=ON >/dev/null
if grep -q '^ZARNIP_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
  echo "question_mix.sh: $build is configured without the tests (-DZARNIP_TESTS=OFF), and the games" >&2
  echo "are played by one of them. Turn them on with: cmake -S . -B $build -DZARNIP_TESTS=ON" >&2
  exit 1
fi
if ! cmake --build "$build" --target zarnip_tests >"$build/question_mix-build.log" 2>&1; then
  tail -5 "$build/question_mix-build.log" >&2
  echo "question_mix.sh: the unit tests of $build do not build (is GoogleTest, libgtest-dev," >&2
  echo "installed? scripts/install-deps.sh installs it); log: $build/question_mix-build.log" >&2
  exit 1
fi
"$build/tests/zarnip_tests" --gtest_filter='FullGame.*' | sed -n '/^question mix/,/^\[/p;/^line question labels/,/^\[/p' | grep -v '^\['
