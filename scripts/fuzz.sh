#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   trailer  start-up and the trailer lookups, from seed executables shaped like the shipped one;
#   keys     the key decoder's properties (split input gives the same keys, nothing stays
#            pending, no key comes out of a terminal or mouse report).
#   scripts/fuzz.sh [seconds] [trailer|keys ...]   (default 300 seconds each, both targets)
#   ZARNIP_TRAILER=build-x/trailer.bin scripts/fuzz.sh 60 trailer
# The targets are built by CMake's fuzz preset (ZARNIP_FUZZ) in build-fuzz/. Crashing inputs are
# left in build-fuzz/ as crash-*; the corpora grow in build-fuzz/corpus*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(trailer keys)
for target in "${targets[@]}"; do
  case $target in
    trailer | keys) ;;
    *) echo "unknown fuzz target: $target (trailer or keys)" >&2; exit 2 ;;
  esac
done
out=build-fuzz
jobs=${ZARNIP_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
mkdir -p "$out/corpus" "$out/corpus-keys" "$out/seeds"
run=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

fuzz_trailer() {
  "$out/tests/fuzz/zarnip_fuzz_mutate" --seeds "$out/seeds"
  # The shipped trailer too, when a build has packed it (ZARNIP_TRAILER names another).
  local shipped=${ZARNIP_TRAILER:-build/trailer.bin}
  if [ -f "$shipped" ]; then
    { printf 'stand-in program bytes'; cat "$shipped"; } > "$out/seeds/shipped"
  fi
  "$out/tests/fuzz/zarnip_fuzz_trailer_libfuzzer" "${run[@]}" -max_len=50000 \
    -artifact_prefix="$out/" "$out/corpus" "$out/seeds"
}

fuzz_keys() {
  "$out/tests/fuzz/zarnip_fuzz_keys_libfuzzer" "${run[@]}" -max_len=512 \
    -artifact_prefix="$out/keys-" "$out/corpus-keys"
}

for target in "${targets[@]}"; do
  "fuzz_$target"
done
