#!/usr/bin/env bash
# Builds and runs every test, in stages, each a preset of CMakePresets.json:
#   format     clang-format 14 over the C++ files of src/, tools/ and tests/
#   gcc        build/ with g++, warnings as errors; every test: unit (GoogleTest), e2e (the real
#              program in a pty under pyte), the install as an unprivileged user, the fuzz
#              series, the man page, the layers
#   sanitize   build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer; every test
#   clang      build-clang/ with clang++ 14, warnings as errors; the tests but e2e
#   tidy       build-tidy/: clang-tidy 14 with the repo's .clang-tidy on every file of src/ and
#              tools/ as it compiles (CXX_CLANG_TIDY)
#   reproducible  two builds of the tree in two folders give the same program, launcher and .deb
#              (scripts/check-reproducible.sh)
#   web        build-web/: the browser edition built with Emscripten, and its ctest: the site
#              played in Chromium, Firefox and WebKit
# As root it first installs what the stages need (scripts/install-deps.sh) and skips nothing;
# as another user it runs what the installed packages allow and lists every run it skipped, the
# stages and the single tests, with the reason.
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

skipped=() skipped_tests=() failed=() times=()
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

# Starts ctest for a preset in the background, output to a log; `finish_tests` waits for it.
declare -A test_pid test_start
start_tests() {
  local name=$1 preset=$2
  shift 2
  test_start[$name]=$SECONDS
  rm -f "$logs/$name.xml"
  ctest --preset "$preset" -j "$jobs" --output-junit "$PWD/$logs/$name.xml" "$@" \
    >"$logs/$name.log" 2>&1 &
  test_pid[$name]=$!
}
# Counts one ctest run from its JUnit report: "count PASSED FAILED", then "skip NAME<tab>REASON"
# for each test that skipped itself (GoogleTest's skip) or a part of itself ("skipped: ..." in its
# output), so that no skipped run passes unseen.
ctest_counts() {
  python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET

passed = failed = 0
skips = []
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    name, status = case.get("name"), case.get("status")
    out = (case.findtext("system-out") or "").splitlines()
    skipped = case.find("skipped")
    if status == "run":
        passed += 1
        skips += [(name, line[len("skipped: "):]) for line in out if line.startswith("skipped: ")]
    elif skipped is not None and "SKIP" in skipped.get("message", ""):
        # GoogleTest prints "file:line: Skipped" and then the reason.
        after = [out[i + 1] for i, line in enumerate(out[:-1]) if line.endswith(": Skipped")]
        skips.append((name, after[0] if after else skipped.get("message")))
    else:
        failed += 1
print("count", passed, failed)
for name, reason in skips:
    print("skip", name + "\t" + reason)
PY
}
passed_total=0 failed_total=0
finish_tests() {
  local name=$1 rc=0
  wait "${test_pid[$name]}" || rc=$?
  echo "== $name (ran beside the builds; log $logs/$name.log)"
  cat "$logs/$name.log"
  local kind rest
  if [ -f "$logs/$name.xml" ]; then
    while IFS=' ' read -r kind rest; do
      case $kind in
        count)
          passed_total=$((passed_total + ${rest% *}))
          failed_total=$((failed_total + ${rest#* }))
          ;;
        skip) skipped_tests+=("$name, ${rest%%$'\t'*}: ${rest#*$'\t'}") ;;
      esac
    done < <(ctest_counts "$logs/$name.xml")
  else
    failed_total=$((failed_total + 1))  # ctest itself did not run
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

preset() {
  local name=$1
  cmake --preset "$name" >"$logs/configure-$name.log" 2>&1 || { cat "$logs/configure-$name.log"; return 1; }
  cmake --build --preset "$name" -j "$jobs"
}
# clang-tidy runs as the tidy preset's build compiles, in the background beside the other builds.
tidy_pid=""
start_tidy() {
  tidy_start=$SECONDS
  (preset tidy >"$logs/tidy.log" 2>&1 &&
    echo "clang-tidy: $(grep -c 'Building CXX object' "$logs/tidy.log") files checked (the rest unchanged), no findings" \
      >>"$logs/tidy.log") &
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

# scripts/check-reproducible.sh builds the tree twice more and compares; in the background too.
start_reproducible() {
  reproducible_start=$SECONDS
  ZARNIP_JOBS="$jobs" scripts/check-reproducible.sh >"$logs/reproducible.log" 2>&1 &
  reproducible_pid=$!
}
finish_reproducible() {
  local rc=0
  wait "$reproducible_pid" || rc=$?
  echo "== reproducible (ran beside the builds; log $logs/reproducible.log)"
  cat "$logs/reproducible.log"
  times+=("reproducible $((SECONDS - reproducible_start)) s$([ $rc -eq 0 ] || echo ' FAILED')")
  [ $rc -eq 0 ] || failed+=("reproducible")
}

if stage "gcc build" preset gcc; then
  start_tests "gcc tests" gcc
  if have clang-tidy-14; then start_tidy
  else skip tidy "clang-tidy 14 is not installed (clang-tidy-14)"; fi
fi
stage "sanitize build" preset sanitize && start_tests "sanitize tests" sanitize
if have clang++-14; then
  stage "clang build" preset clang && start_tests "clang tests" clang
else
  skip "clang build" "clang 14 is not installed (clang-14)"
fi
# Two more builds, compared byte for byte, beside the web build and the tests.
start_reproducible
# The browser edition: built with Emscripten (the trailer from the gcc build), then played in
# Chromium, Firefox and WebKit beside the other test runs.
if have emcc && have chromium && have npm; then
  stage "web build" preset web && start_tests "web tests" web
else
  skip web "emscripten, chromium or npm is not installed (scripts/install-deps.sh web)"
fi
[ -n "$tidy_pid" ] && finish_tidy
finish_reproducible
for name in "gcc tests" "sanitize tests" "clang tests" "web tests"; do
  [ -n "${test_pid[$name]:-}" ] && finish_tests "$name"
done

echo "== times (wall clock; the test runs overlap the builds after them)"
printf '  %s\n' "${times[@]}"
echo "  whole run $((SECONDS - start)) s on $jobs jobs"
if [ ${#skipped[@]} -gt 0 ] || [ ${#skipped_tests[@]} -gt 0 ]; then
  echo "== skipped"
  [ ${#skipped[@]} -eq 0 ] || printf '  %s\n' "${skipped[@]}"
  [ ${#skipped_tests[@]} -eq 0 ] || printf '  %s\n' "${skipped_tests[@]}"
  if [ "$(id -u)" -eq 0 ] && [ ${#skipped[@]} -gt 0 ]; then
    echo "As root nothing may be skipped: scripts/install-deps.sh should have installed it." >&2
    failed+=("skips")
  fi
fi
[ ${#failed[@]} -eq 0 ] || echo "== failed: ${failed[*]}"
echo "tests: $passed_total passed, $failed_total failed"
[ ${#failed[@]} -eq 0 ]
