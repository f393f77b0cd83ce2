#!/usr/bin/env bash
# Fuzzes start-up and the trailer lookups with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from seed executables shaped like the shipped one.
#   scripts/fuzz.sh [seconds]        (default 300)
#   ZARNIP_TRAILER=build-x/trailer.bin scripts/fuzz.sh 60
# Crashing inputs are left in build-fuzz/ as crash-*; the corpus grows in build-fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build-fuzz
mkdir -p "$out/corpus" "$out/seeds"

# The version header, made as the build makes it.
mkdir -p "$out/generated/runtime"
version=$(sed -n 's/^project(zarnip VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed "s/@PROJECT_VERSION@/$version/" src/runtime/version.h.in > "$out/generated/runtime/version.h"

shopt -s nullglob
sources=(src/runtime/*.cpp src/console/*.cpp src/transit/*.cpp src/config/*.cpp src/screens/*.cpp
  src/questions/*.cpp src/quiz/*.cpp tests/support/*.cpp)
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -Isrc -Itests/support -I"$out/generated")
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)

clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer \
  tests/fuzz/trailer_fuzz.cpp "${sources[@]}" -ltinfo -o "$out/trailer_fuzz"
clang++ "${flags[@]}" "${sanitize[@]}" \
  tests/fuzz/trailer_fuzz.cpp tests/fuzz/mutation_main.cpp \
  "${sources[@]}" -ltinfo -o "$out/trailer_mutate"
"$out/trailer_mutate" --seeds "$out/seeds"
# The shipped trailer too, when a build has packed it (ZARNIP_TRAILER names another).
shipped=${ZARNIP_TRAILER:-build/trailer.bin}
if [ -f "$shipped" ]; then
  { printf 'stand-in program bytes'; cat "$shipped"; } > "$out/seeds/shipped"
fi

exec "$out/trailer_fuzz" -max_total_time="$seconds" -max_len=50000 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "$out/seeds"
