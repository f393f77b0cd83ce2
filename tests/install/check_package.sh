#!/usr/bin/env bash
# What Debian's checkers say of the packages and the desktop files, which must be nothing but
# the hints noted here: lintian --pedantic on the source and binary packages packaging/make-deb.sh
# builds (the .changes: the .dsc, the .buildinfo and the .deb), desktop-file-validate on the
# desktop entry, appstreamcli on the AppStream metadata; and the icons in icons/ must be what
# icons/make-icons.py draws, debian/changelog what packaging/debian-changelog.cmake makes of
# CHANGELOG.md, and the version the same in the build, CHANGELOG.md, debian/changelog and the
# metadata. A checker that is not installed is skipped with a line saying so.
#   tests/install/check_package.sh BUILD_DIR [COMPILER_ID]    (GNU unless given)
set -uo pipefail
build=$1 compiler=${2:-GNU}
source=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
fail() { echo "FAIL $*"; failed=1; }
have() { command -v "$1" >/dev/null 2>&1; }

/usr/bin/python3 "$source/icons/make-icons.py" --check || fail "icons/ is not what make-icons.py draws"

# The version stands in four places: the build (project(VERSION)), CHANGELOG.md's newest
# release, the Debian changelog's newest entry and the AppStream metadata's newest release.
version=$(sed -n "s/^version='\(.*\)'$/\1/p" "$build/package.conf")
changelog=$(sed -n 's/^## \([0-9.]*\) .*/\1/p' "$source/CHANGELOG.md" | head -1)
debian=$(sed -n '1s/^zarnip (\(.*\)) .*/\1/p' "$source/debian/changelog")
metainfo=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source/packaging/invalid.zarnip.zarnip.metainfo.xml" | head -1)
[ "$version" = "$changelog" ] && [ "$version" = "$debian" ] && [ "$version" = "$metainfo" ] ||
  fail "versions: build $version, CHANGELOG.md $changelog, debian/changelog $debian, metainfo $metainfo"
made=$(mktemp)
cmake -DIN="$source/CHANGELOG.md" -DOUT="$made" -P "$source/packaging/debian-changelog.cmake" &&
  cmp -s "$made" "$source/debian/changelog" ||
  fail "debian/changelog is not what CHANGELOG.md makes (see packaging/debian-changelog.cmake)"
rm -f "$made"

if have desktop-file-validate; then
  # One hint stays: Game and Education are both main categories, so menus may list it twice.
  out=$(desktop-file-validate "$source/packaging/zarnip.desktop" 2>&1) || fail "desktop-file-validate: $out"
  echo "desktop-file-validate: ${out:-no findings}"
  grep -v 'hint: .*contains more than one main category' <<<"$out" | grep -q . &&
    fail "desktop-file-validate found more than the one hint"
else
  echo "skipped: desktop-file-validate is not installed (desktop-file-utils)"
fi

if have appstreamcli; then
  # One note stays: the id sits under the reserved .invalid, which is no known top-level domain.
  out=$(appstreamcli validate --pedantic --no-net --no-color \
    "$source/packaging/invalid.zarnip.zarnip.metainfo.xml" 2>&1) || fail "appstreamcli: $out"
  echo "appstreamcli: $out"
  grep -E '^[EWIP]: ' <<<"$out" | grep -v '^I: .*cid-maybe-not-rdns' | grep -q . &&
    fail "appstreamcli found more than the one note"
else
  echo "skipped: appstreamcli is not installed (appstream)"
fi

if ! have lintian || ! have dpkg-buildpackage || ! have dh; then
  echo "skipped: lintian, dpkg-buildpackage or dh is not installed (lintian, dpkg-dev, debhelper)"
elif grep -qx "keep_symbols=1" "$build/package.conf"; then
  echo "skipped: lintian (the debug and sanitizer builds keep their symbols: they are not packaged)"
elif [ "$compiler" != GNU ]; then
  # clang fortifies fewer calls than g++ (lintian: hardening-no-fortify-functions).
  echo "skipped: lintian (the package is made from the g++ build, as Debian builds; this is $compiler)"
else
  out_dir=$(mktemp -d "$build/package-check.XXXXXX")
  trap 'rm -rf "$out_dir"' EXIT
  deb=$("$source/packaging/make-deb.sh" "$build" "$out_dir") || fail "make-deb.sh"
  # Every tag, the informational and pedantic ones included, is a finding.
  for f in "$out_dir"/deb/zarnip_*.changes "$out_dir"/deb/zarnip_*.dsc "$deb"; do
    tags=$(lintian --pedantic --display-info --tag-display-limit 0 "$f" 2>/dev/null)
    echo "lintian --pedantic --display-info $(basename "$f"): ${tags:-no tags}"
    [ -z "$tags" ] || fail "lintian: $tags"
  done
  # The metadata beside the desktop entry and icons it names, as the package lays them out.
  if have appstreamcli; then
    dpkg-deb -x "$deb" "$out_dir/root"
    out=$(appstreamcli validate-tree --pedantic --no-net --no-color "$out_dir/root" 2>&1) ||
      fail "appstreamcli validate-tree: $out"
    grep -E '^ *[EWIP]: ' <<<"$out" | grep -v 'I: .*cid-maybe-not-rdns' | grep -q . &&
      fail "appstreamcli validate-tree found more than the one note: $out"
  fi
fi
exit $failed
