#!/usr/bin/env bash
# Builds and runs every test, in stages:
#   format     clang-format 14 over the C++ files of src/, tools/ and tests/
#   gcc        build/ with g++, warnings as errors; every test: unit (GoogleTest), e2e (the real
#              program in a pty under pyte), the install as an unprivileged user, the fuzz
#              series, the man page
#   sanitize   build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer; every test
#   clang      build-clang/ with clang++ 14, warnings as errors; the tests but e2e
#   tidy       clang-tidy 14 with the repo's .clang-tidy over src/ and tools/ (the gcc build's
#              compile commands)
#   web        the browser edition built with Emscripten and played in headless Chromium
#              (scripts/test-web.sh)
#   reproducible  two builds of the tree in two folders give the same program, launcher and .deb
#              (scripts/check-reproducible.sh)
# As root it first installs what the stages need (scripts/install-deps.sh) and skips nothing;
# as another user it runs what the installed packages allow and says what it skipped and why.
# The test runs of one build overlap the next build: they mostly wait on the clock.
#   ZARNIP_JOBS=N scripts/test.sh      build and test with N jobs (default: every core)
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${ZARNIP_JOBS:-$(nproc 2>/dev/null || echo 2)}
logs=build-logs
mkdir -p "$logs"

scripts/install-deps.sh || exit 1

have() { command -v "$1" >/dev/null 2>&1; }
pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

skipped=() failed=() times=()
skip() { skipped+=("$1: $2"); echo "== skipped $1: $2"; }

# Runs one stage (name, then the command), timing it; its output goes to the terminal.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  if "$@"; then
    times+=("$name $((SECONDS - start)) s")
    return 0
  fi
  times+=("$name $((SECONDS - start)) s FAILED")
  failed+=("$name")
  return 1
}

# Starts ctest for a build dir in the background, output to a log; `finish_tests` waits for it.
declare -A test_pid test_start
start_tests() {
  local name=$1 dir=$2
  shift 2
  test_start[$name]=$SECONDS
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" >"$logs/$name.log" 2>&1 &
  test_pid[$name]=$!
}
passed_total=0 failed_total=0
finish_tests() {
  local name=$1 rc=0
  wait "${test_pid[$name]}" || rc=$?
  echo "== $name (ran beside the builds; log $logs/$name.log)"
  cat "$logs/$name.log"
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$name.log" | tail -1)
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed_total=$((failed_total + BASH_REMATCH[1]))
    passed_total=$((passed_total + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  times+=("$name $((SECONDS - test_start[$name])) s$([ $rc -eq 0 ] || echo ' FAILED')")
  [ $rc -eq 0 ] || failed+=("$name")
}

# What the installed packages allow.
pkg libgtest-dev || skip "unit tests" "GoogleTest is not installed (libgtest-dev)"
/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1 ||
  skip "e2e and install tests" "pyte is not installed (python3-pyte)"
have groff || skip "man page check" "groff is not installed (groff-base)"
if [ "$(id -u)" -ne 0 ]; then
  echo "== note: not root, so the install test plays as $(id -un), not as a separate user"
fi

start=$SECONDS
if have clang-format-14; then stage format scripts/check-format.sh
else skip format "clang-format 14 is not installed (clang-format-14)"; fi

configure() { cmake -S . -B "$1" "${@:2}" >"$logs/configure-$1.log" || { cat "$logs/configure-$1.log"; return 1; }; }
gcc_build() {
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNIP_WERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
    cmake --build build -j "$jobs"
}
sanitize_build() {
  configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZARNIP_SANITIZE=ON -DZARNIP_WERROR=ON &&
    cmake --build build-sanitize -j "$jobs"
}
clang_build() {
  configure build-clang -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARNIP_WERROR=ON &&
    cmake --build build-clang -j "$jobs"
}
# clang-tidy reads the gcc build's compile commands; it runs in the background beside the builds.
tidy_pid=""
start_tidy() {
  mapfile -t sources < <(find src tools -name '*.cpp' | sort)
  tidy_start=$SECONDS
  (run-clang-tidy-14 -p build -quiet -j "$jobs" "${sources[@]}" >"$logs/tidy.log" 2>&1 &&
    echo "clang-tidy: ${#sources[@]} files, no findings" >>"$logs/tidy.log") &
  tidy_pid=$!
}
finish_tidy() {
  local rc=0
  wait "$tidy_pid" || rc=$?
  echo "== tidy (ran beside the builds; log $logs/tidy.log)"
  grep -E 'warning:|error:|no findings' "$logs/tidy.log" || tail -20 "$logs/tidy.log"
  times+=("tidy $((SECONDS - tidy_start)) s$([ $rc -eq 0 ] || echo ' FAILED')")
  [ $rc -eq 0 ] || failed+=("tidy")
}

if stage "gcc build" gcc_build; then
  start_tests "gcc tests" build
  if have run-clang-tidy-14; then start_tidy
  else skip tidy "clang-tidy 14 is not installed (clang-tidy-14)"; fi
fi
stage "sanitize build" sanitize_build && start_tests "sanitize tests" build-sanitize
if have clang++-14; then
  stage "clang build" clang_build && start_tests "clang tests" build-clang -LE e2e
else
  skip "clang build" "clang 14 is not installed (clang-14)"
fi
stage reproducible env ZARNIP_JOBS="$jobs" scripts/check-reproducible.sh
# The browser edition: built with Emscripten and played in headless Chromium beside the test runs.
if have emcc && have chromium && have npm; then stage web scripts/test-web.sh
else skip web "emscripten, chromium or npm is not installed (scripts/install-deps.sh web)"; fi
[ -n "$tidy_pid" ] && finish_tidy
for name in "gcc tests" "sanitize tests" "clang tests"; do
  [ -n "${test_pid[$name]:-}" ] && finish_tests "$name"
done

echo "== times (wall clock; the test runs overlap the builds after them)"
printf '  %s\n' "${times[@]}"
echo "  whole run $((SECONDS - start)) s on $jobs jobs"
if [ ${#skipped[@]} -gt 0 ]; then
  echo "== skipped"
  printf '  %s\n' "${skipped[@]}"
  if [ "$(id -u)" -eq 0 ]; then
    echo "As root nothing may be skipped: scripts/install-deps.sh should have installed it." >&2
    failed+=("skips")
  fi
fi
[ ${#failed[@]} -eq 0 ] || echo "== failed: ${failed[*]}"
echo "tests: $passed_total passed, $failed_total failed"
[ ${#failed[@]} -eq 0 ]
