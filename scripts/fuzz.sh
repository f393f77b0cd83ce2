#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   trailer  start-up and the trailer lookups, from seed executables shaped like the shipped one;
#   keys     the key decoder's properties (split input gives the same keys, nothing stays
#            pending, no key comes out of a terminal or mouse report).
#   scripts/fuzz.sh [seconds] [trailer|keys ...]   (default 300 seconds each, both targets)
#   ZARNIP_TRAILER=build-x/trailer.bin scripts/fuzz.sh 60 trailer
# Crashing inputs are left in build-fuzz/ as crash-*; the corpora grow in build-fuzz/corpus*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(trailer keys)
out=build-fuzz
mkdir -p "$out/corpus" "$out/corpus-keys" "$out/seeds"

# The version header, made as the build makes it.
mkdir -p "$out/generated/runtime"
version=$(sed -n 's/^project(zarnip VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed "s/@PROJECT_VERSION@/$version/" src/runtime/version.h.in > "$out/generated/runtime/version.h"

shopt -s nullglob
sources=(src/runtime/*.cpp src/console/*.cpp src/transit/*.cpp src/config/*.cpp src/screens/*.cpp
  src/questions/*.cpp src/quiz/*.cpp tests/support/*.cpp)
native=()  # the browser's platform builds with Emscripten only
for s in "${sources[@]}"; do [ "$s" = src/console/web_platform.cpp ] || native+=("$s"); done
sources=("${native[@]}")
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -Isrc -Itests/support -I"$out/generated")
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
run=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

fuzz_trailer() {
  clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer \
    tests/fuzz/trailer_fuzz.cpp "${sources[@]}" -ltinfo -o "$out/trailer_fuzz"
  clang++ "${flags[@]}" "${sanitize[@]}" \
    tests/fuzz/trailer_fuzz.cpp tests/fuzz/mutation_main.cpp "${sources[@]}" \
    -ltinfo -o "$out/trailer_mutate"
  "$out/trailer_mutate" --seeds "$out/seeds"
  # The shipped trailer too, when a build has packed it (ZARNIP_TRAILER names another).
  local shipped=${ZARNIP_TRAILER:-build/trailer.bin}
  if [ -f "$shipped" ]; then
    { printf 'stand-in program bytes'; cat "$shipped"; } > "$out/seeds/shipped"
  fi
  "$out/trailer_fuzz" "${run[@]}" -max_len=50000 -artifact_prefix="$out/" "$out/corpus" "$out/seeds"
}

fuzz_keys() {
  clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer \
    tests/fuzz/key_decoder_fuzz.cpp src/console/key_decoder.cpp src/console/cp437.cpp \
    -o "$out/keys_fuzz"
  "$out/keys_fuzz" "${run[@]}" -max_len=512 -artifact_prefix="$out/keys-" "$out/corpus-keys"
}

for target in "${targets[@]}"; do
  case $target in
    trailer) fuzz_trailer ;;
    keys) fuzz_keys ;;
    *) echo "unknown fuzz target: $target (trailer or keys)" >&2; exit 2 ;;
  esac
done
