#!/usr/bin/env bash
# Builds the tree twice, each time from its own copy of the sources into its own build folder
# (two paths of different lengths, one build after the other), packs each into a .deb (with
# dpkg-dev), and compares the program, the launcher and the package byte for byte. Prints their
# SHA-256 sums and sizes; fails when any differs. Both builds take SOURCE_DATE_EPOCH from the last commit.
#   scripts/check-reproducible.sh [BUILD_DIR]     (the folders go in BUILD_DIR/reproducible/;
#                                                  default build; ZARNIP_JOBS=N builds with N jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
work=${1:-build}/reproducible
jobs=${ZARNIP_JOBS:-$(nproc 2>/dev/null || echo 2)}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
outputs=(zarnip pristine/zarnip launcher/zarnip)
targets=(zarnip zarnip_launcher)
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  outputs+=("zarnip_*.deb") targets=(deb)
else
  echo "note: dpkg-dev is not installed, so the .deb is not compared"
fi
for name in one second-build; do
  src=$work/$name/source
  mkdir -p "$src"
  # The tracked files as they are now, changes included.
  git ls-files -z | tar -C "$top" --null -T - -cf - | tar -C "$src" -xf -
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
  echo "reproducible: two builds in $work gave the same bytes"
  rm -rf "$work"
else
  echo "not reproducible: compare the two builds in $work (diffoscope shows where)" >&2
  exit 1
fi
