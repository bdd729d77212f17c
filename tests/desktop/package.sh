#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a distribution's checker sees it: CPack builds it
# from the build folder into a folder of its own, lintian (--pedantic, the
# informational tags shown) must find no error and no warning in it, and the
# package must carry the game in /usr/games, its compressed manual page, the
# changelog.gz that the AppStream record's release agrees with, and the
# machine-readable copyright file. Nothing is installed; no root needed.
#
#   package.sh BUILD_DIR
set -u
build=${1:?usage: package.sh BUILD_DIR}
build=$(cd "$build" && pwd)
for tool in cpack lintian dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (packages cmake, lintian, dpkg-dev)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { echo "FAIL: cpack: $(cat "$work/cpack.log")"; exit 1; }
deb=$(ls "$work"/out/mibo_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: cpack made no mibo_*.deb: $(cat "$work/cpack.log")"; exit 1; }
echo "package: $(basename "$deb")"

# lintian's tags: E errors, W warnings, I and P remarks, O overridden (shown
# with the override's reason by --show-overrides).
lintian -I --pedantic --show-overrides "$deb" >"$work/lintian.txt" 2>"$work/lintian.err"
lintian_status=$?
cat "$work/lintian.txt"
grep -v "running with root privileges" "$work/lintian.err"
[ "$lintian_status" = 0 ] || fail "lintian ended with status $lintian_status"
grep -q '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
[ -s "$work/lintian.txt" ] || echo "lintian -I --pedantic: no tag"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
[ -x "$root/usr/games/mibo" ] || fail "the game is not in /usr/games"
[ -e "$root/usr/bin/mibo" ] && fail "the game is in /usr/bin as well"
[ -e "$root/usr/bin/mibo-script" ] && fail "the package carries the developer's mibo-script"
[ -f "$root/usr/share/man/man6/mibo.6.gz" ] || fail "no compressed manual page at /usr/share/man/man6/mibo.6.gz"
doc=$root/usr/share/doc/mibo
head -1 "$doc/copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "no machine-readable copyright file at /usr/share/doc/mibo/copyright"

# The changelog's first entry is the package's version, and the record's
# first release has that version and the entry's date.
version=$(dpkg-deb -f "$deb" Version)
head=$(gzip -dc "$doc/changelog.gz" 2>/dev/null | head -1)
[ "$head" = "mibo ($version) unstable; urgency=medium" ] ||
  fail "the changelog begins '$head', not with version $version"
date_line=$(gzip -dc "$doc/changelog.gz" | sed -n 's/^ -- .*>  \(.*\)$/\1/p' | head -1)
changelog_day=$(date -u -d "$date_line" +%F 2>/dev/null) || changelog_day="unreadable ($date_line)"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
release=$(grep -o '<release [^>]*>' "$metainfo" | head -1)
[ "$release" = "<release version=\"$version\" date=\"$changelog_day\">" ] ||
  fail "the record's first release is $release, the changelog's $version of $changelog_day"
[ $status = 0 ] && echo "the package passes lintian and carries its files where Debian wants them"
exit $status
