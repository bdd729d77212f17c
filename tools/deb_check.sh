#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build folder, installs it on this
# machine, checks what it put where, and removes it again. Needs root (or
# sudo), dpkg-dev, lintian, desktop-file-utils, appstream and ImageMagick.
#
#   tools/deb_check.sh BUILD_DIR
set -eu
build=${1:?usage: deb_check.sh BUILD_DIR}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
if dpkg-query -W -f='${Status}' mibo 2>/dev/null | grep -q "install ok installed"; then
  echo "a mibo package is installed already: remove it first (dpkg -r mibo)" >&2
  exit 1
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo; echo "== $*"; }

step "cpack -G DEB"
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/mibo_*.deb | head -1)
dpkg-deb -I "$deb"
id=io.github.mibo_game.mibo
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q "libsdl2-2.0-0" || fail "the package does not depend on libsdl2: $depends"

step "lintian -I --pedantic $deb"
lintian -I --pedantic --show-overrides "$deb" >"$build/lintian.txt" || fail "lintian ended with status $?"
cat "$build/lintian.txt"
grep -q '^[EW]: ' "$build/lintian.txt" && fail "lintian reports errors or warnings"
[ -s "$build/lintian.txt" ] || echo "lintian: no tag"

step "dpkg -i $deb"
$sudo dpkg -i "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -L mibo | sort >"$work/files"
for f in /usr/games/mibo /usr/share/mibo/score.dat /usr/share/applications/$id.desktop \
         /usr/share/metainfo/$id.metainfo.xml /usr/share/man/man6/mibo.6.gz \
         /usr/share/mibo/screenshots/start.png /usr/share/doc/mibo/copyright /usr/share/doc/mibo/changelog.gz; do
  grep -qx "$f" "$work/files" && [ -f "$f" ] || fail "$f is not installed by the package"
done
grep -q "^/usr/bin/mibo-script$" "$work/files" && fail "the package carries the developer's mibo-script"
for n in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${n}x$n/apps/$id.png
  size=$(identify -format '%wx%h' "$icon" 2>/dev/null) || size=none
  [ "$size" = "${n}x$n" ] && echo "$icon: $size" || fail "$icon is $size, not ${n}x$n"
done

step "validators"
dfv=$(desktop-file-validate /usr/share/applications/$id.desktop 2>&1) && [ -z "$dfv" ] &&
  echo "desktop-file-validate: no complaint" || fail "desktop-file-validate: $dfv"
as_out=$(appstreamcli validate --pedantic --no-net /usr/share/metainfo/$id.metainfo.xml 2>&1) && echo "$as_out" &&
  ! echo "$as_out" | grep -q '^[EWIP]: ' || fail "appstreamcli validate --pedantic --no-net: $as_out"
man -w mibo >/dev/null 2>&1 && echo "man page: $(man -w mibo)" || echo "(man finds no page: no man-db here?)"
man_err=$(MANWIDTH=80 man --warnings -l /usr/share/man/man6/mibo.6.gz 2>&1 >"$work/man.txt")
[ -z "$man_err" ] && grep -q "^MIBO(6)" "$work/man.txt" && echo "man -l: $(wc -l <"$work/man.txt") lines, no warning" ||
  fail "the manual does not render cleanly: $man_err"

step "the installed program"
# A player's PATH, as Debian's /etc/profile sets it for every user but
# root: the desktop entry's Exec=mibo is found in /usr/games.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[ "$(PATH=$user_path command -v mibo)" = /usr/games/mibo ] ||
  fail "mibo on a player's PATH is '$(PATH=$user_path command -v mibo)', not /usr/games/mibo"
PATH=$user_path mibo --version || fail "mibo --version"
# Without a display the program seeds its data folder, says so and waits
# for a key.
home="$work/home"
mkdir "$home"
status=0
printf x | env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" PATH="$user_path" mibo \
  >"$work/out" 2>&1 || status=$?
echo "without a display: status $status"
cmp "$home/.local/share/mibo/score.dat" /usr/share/mibo/score.dat &&
  echo "the data folder is seeded from /usr/share/mibo/score.dat" || fail "no seeded table"

step "dpkg -r mibo"
$sudo dpkg -r mibo
while read -r f; do
  [ -f "$f" ] && fail "$f is left after dpkg -r"
done <"$work/files"
dpkg-query -W -f='${Status}' mibo 2>/dev/null | grep -q "install ok installed" && fail "dpkg still lists mibo as installed"
echo
[ "$failures" = 0 ] && echo "the package checks passed" || { echo "$failures check(s) failed"; exit 1; }
