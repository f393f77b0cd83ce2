#!/usr/bin/env bash
# Builds the Debian source and binary packages of the source tree with dpkg-buildpackage, as
# Debian builds them from debian/: OUT/deb/ gets zarnip_VERSION.dsc and .tar.xz, the .buildinfo,
# the .changes and the .deb, and OUT/zarnip_VERSION_ARCH.deb is a copy of the .deb (OUT is BUILD
# unless given). Prints the .deb's path.
#   packaging/make-deb.sh BUILD [OUT]       (`cmake --build build --target deb`)
# The package is built from a copy of the sources in OUT/deb/zarnip-VERSION/: in a checkout the
# files git does not ignore, otherwise (an unpacked `git archive`, say) the tree without its build
# folders. Every time in the package is the date of debian/changelog's newest entry, as dpkg
# takes it, so the same sources give the same bytes wherever they come from.
set -euo pipefail
build=$(cd "$1" && pwd) out=${2:-$1}
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "make-deb.sh: ${tool%%:*} is missing (apt-get install ${tool#*:})" >&2; exit 1; }
done
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
built=$(sed -n "s/^version='\(.*\)'$/\1/p" "$build/package.conf")
[ "$version" = "$built" ] ||
  { echo "make-deb.sh: debian/changelog is at $version, the build at $built" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/deb
copy=$work/zarnip-$version
rm -rf "$work"
mkdir -p "$copy"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
  # The files as they are now, new ones included, without what git ignores (a file deleted but
  # not yet committed stays out).
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done) |
    tar -C "$source" --null -T - -cf - | tar -C "$copy" -xf -
else
  tar -C "$source" --exclude='./build*' --exclude=node_modules --exclude=__pycache__ \
    --exclude="./${build#"$source"/}" --exclude="./${out#"$source"/}" -cf - . | tar -C "$copy" -xf -
fi

# SOURCE_DATE_EPOCH from the environment would take the place of the changelog's date.
(cd "$copy" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log" >&2; exit 1; }
deb=$(ls "$work"/zarnip_"${version}"_*.deb)
cp "$deb" "$out/"
echo "$out/$(basename "$deb")"
