#!/usr/bin/env bash
# Builds the tree twice into two build folders (paths of different lengths, one build after the
# other): once from this checkout itself, once from a `git archive` of it (the tracked files as
# they are now, changes included) unpacked where git finds no repository. Each build also makes
# the Debian packages (`--target deb`, with dpkg-dev and debhelper), which take every time from
# debian/changelog. Compares the program, the launcher and the .deb byte for byte, prints their
# SHA-256 sums and sizes, and fails when any differs.
#   scripts/check-reproducible.sh [BUILD_DIR]     (the folders go in BUILD_DIR/reproducible/;
#                                                  default build; ZARNIP_JOBS=N builds with N jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
work=${1:-build}/reproducible
jobs=${ZARNIP_JOBS:-$(nproc 2>/dev/null || echo 2)}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
outputs=(zarnip pristine/zarnip launcher/zarnip)
targets=(zarnip zarnip_launcher)
if command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null; then
  outputs+=("zarnip_*.deb") targets+=(deb)
else
  echo "note: dpkg-dev or debhelper is not installed, so the .deb is not compared"
fi
# A commit of the working tree's tracked files (none is made when nothing changed).
tree=$(git stash create)
mkdir -p "$work/second-build/source"
git archive "${tree:-HEAD}" | tar -C "$work/second-build/source" -xf -
for name in one second-build; do
  src=$top
  [ $name = one ] || src=$work/$name/source
  mkdir -p "$work/$name"
  cmake -S "$src" -B "$work/$name/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNIP_TESTS=OFF \
    >"$work/$name/configure.log"
  cmake --build "$work/$name/build" -j "$jobs" --target "${targets[@]}" >"$work/$name/build.log" ||
    { tail -20 "$work/$name/build.log"; exit 1; }
done

same=1
for output in "${outputs[@]}"; do
  sums=()
  for name in one second-build; do
    # shellcheck disable=SC2086 # the .deb's name is a pattern
    sums+=("$(cd "$work/$name/build" && for f in $output; do
      printf '%s %9d  %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(stat -c %s "$f")" "$f"; done)")
  done
  printf '%s\n' "${sums[@]}"
  [ "${sums[0]}" = "${sums[1]}" ] || { echo "differs: $output"; same=0; }
done
if [ $same -eq 1 ]; then
  echo "reproducible: the checkout and its git archive, built in $work, gave the same bytes"
  rm -rf "$work"
else
  echo "not reproducible: compare the two builds in $work (diffoscope shows where)" >&2
  exit 1
fi
