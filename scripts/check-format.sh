#!/usr/bin/env bash
# Fails when a C++ file of src/, tools/ or tests/ differs from what clang-format 14 makes of it
# with the repo's .clang-format; names each such file. `scripts/check-format.sh --fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(find src tools tests -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = --fix ]; then
  exec "$format" -i "${files[@]}"
fi
bad=()
for f in "${files[@]}"; do
  "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted with .clang-format (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files formatted as .clang-format says"
