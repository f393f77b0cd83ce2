# Sourced by the scripts that play whole games through the unit test FullGame.* on the virtual
# platform (question_mix.sh, record_games.sh): build_game_tests BUILD NAME [TARGET...] builds
# the unit tests of BUILD and the targets named, configuring a build folder that is not
# configured yet with its tests; it refuses, with the command that turns them on, the quick
# start's build (-DZARNIP_TESTS=OFF), and names GoogleTest when the tests do not build.
build_game_tests() {
  local build=$1 name=$2
  shift 2
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DZARNIP_TESTS=ON >/dev/null
  if grep -q '^ZARNIP_TESTS:BOOL=OFF$' "$build/CMakeCache.txt"; then
    echo "$name: $build is configured without the tests (-DZARNIP_TESTS=OFF), and the games" >&2
    echo "are played by one of them. Turn them on with: cmake -S . -B $build -DZARNIP_TESTS=ON" >&2
    exit 1
  fi
  if ! cmake --build "$build" --target zarnip_tests "$@" >"$build/$name-build.log" 2>&1; then
    tail -5 "$build/$name-build.log" >&2
    echo "$name: the unit tests of $build do not build (is GoogleTest, libgtest-dev," >&2
    echo "installed? scripts/install-deps.sh installs it); log: $build/$name-build.log" >&2
    exit 1
  fi
}
