#!/usr/bin/env bash
# Packs a build into a Debian package, OUT/zarnip_VERSION_ARCH.deb (OUT is BUILD unless given;
# OUT/deb/ holds the staged tree): the tree `cmake --install` lays out under /usr, with the
# control file (its dependencies from dpkg-shlibdeps) and the checksums. Files, times, owners and modes are fixed, so one commit always packs into the same
# bytes: every time is SOURCE_DATE_EPOCH, by default the last commit's time.
#   packaging/make-deb.sh BUILD [OUT]       (`cmake --build build --target deb`)
# The version and the maintainer come from the build's package.conf, which CMake writes.
set -euo pipefail
build=$(cd "$1" && pwd) out=${2:-$1}
version='' maintainer=''
. "$build/package.conf"
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "make-deb.sh: $tool is missing (apt-get install dpkg-dev)" >&2; exit 1; }
done
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^## [0-9.]* (\(.*\))$/\1/p' "$source/CHANGELOG.md" | head -1)" +%s)
fi
export SOURCE_DATE_EPOCH

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/deb
root=$work/root
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$work/debian"
# A component install writes its own manifest, so the one of a real install (which the
# uninstall target reads) stays as it was.
DESTDIR=$root cmake --install "$build" --prefix /usr --component Unspecified >/dev/null

# The libraries the two programs need, as dpkg-shlibdeps reads them.
touch "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "$root/usr/games/zarnip" "$root/usr/libexec/zarnip/zarnip" |
  sed -n 's/^shlibs:Depends=//p')
arch=$(dpkg --print-architecture)
# Installed-Size as dpkg counts it: each file in whole KiB, rounded up, each folder 1.
size=$(find "$root/usr" -printf '%y %s\n' | awk '{ n += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print n }')

cat >"$root/DEBIAN/control" <<CONTROL
Package: zarnip
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: games
Priority: optional
Description: keyboard quiz about the Boston rapid-transit network
 Zarnip is a full-screen, keyboard-driven multiple-choice quiz about the
 Boston rapid-transit network of the mid-1990s, played in a terminal of at
 least 80 x 25 characters. It asks which line a stop is on, whether a stop
 is served by both the subway and a bus, at which stop a point of interest
 lies, and twenty trivia statements about the T.
 .
 It keeps the score, runs a small subway car past a signal after every
 right answer and drives the car back and forth as a screen saver when the
 keyboard is idle. Each player keeps a copy of the game of their own, with
 their colour setting inside it, in ~/.local/share/zarnip.
CONTROL
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"

# Modes as a package has them whatever the umask, and every time the same.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -perm /111 -exec chmod 0755 {} +
find "$root" -type f ! -perm /111 -exec chmod 0644 {} +
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb=$out/zarnip_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
