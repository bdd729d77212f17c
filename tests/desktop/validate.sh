#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop entry and the AppStream record as they are installed: the
# build goes into a prefix of its own, and the files there go through the
# freedesktop.org validators (packages desktop-file-utils, appstream), the
# record with --pedantic and without a remark; the entry, record and icons
# are named by the record's ID, and the entry's Exec and Icon must name a
# program in games/ and icons the prefix holds. The installed manual page
# must render without a warning (man-db) and its SYNOPSIS name every option
# of --help, and the installed program answer --help and --version with status 0, and a bad
# command line with what is wrong, the way to --help, and status 2.
#
#   validate.sh BUILD_DIR
set -u
build=${1:?usage: validate.sh BUILD_DIR}
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (packages desktop-file-utils, appstream, man-db; scripts/deps.sh test)"; exit 1; }
done
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mibo-validate.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { echo "FAIL: cmake --install: $(cat "$prefix/install.log")"; exit 1; }
# The AppStream record names the game's ID; the desktop entry and the icons
# are named by it.
records=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#records[@]} = 1 ] && [ -f "${records[0]}" ] ||
  { echo "FAIL: not one AppStream record in share/metainfo: ${records[*]}"; exit 1; }
metainfo=${records[0]}
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$metainfo" = "$prefix/share/metainfo/$id.metainfo.xml" ] ||
  { echo "FAIL: the record $metainfo is not named by its id '$id'"; exit 1; }
desktop=$prefix/share/applications/$id.desktop
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -f "$desktop" ] || { echo "FAIL: no desktop entry installed at $desktop"; exit 1; }

# desktop-file-validate prints its faults and warnings and exits 0 even for
# warnings: anything printed is a failure here.
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then
  fail "desktop-file-validate $desktop:"; echo "$out"
fi
grep -qx 'Categories=Game;BoardGame;' "$desktop" || fail "Categories is not Game;BoardGame;"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/games/$program" ] || fail "Exec names '$program', which is not installed in games/"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "the entry's Icon is '$icon', not the id $id"
for n in 16 22 24 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${n}x$n/apps/$icon.png" ] || fail "Icon '$icon' has no ${n}x$n picture"
done

# Every remark fails, the pedantic ones too: the validator prints nothing
# but its verdict for a clean record.
as_out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
as_status=$?
echo "$as_out"
[ $as_status = 0 ] && ! echo "$as_out" | grep -q '^[EWIP]: ' || fail "appstreamcli validate --pedantic --no-net $metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || fail "the record launches '$launchable', not the installed $id.desktop"
# The screenshot the record names is the one the game installs.
shot=$(sed -n 's:.*<image type="source"[^>]*>\(.*\)</image>.*:\1:p' "$metainfo")
[ "${shot##*/}" = start.png ] && [ -f "$prefix/share/mibo/screenshots/start.png" ] ||
  fail "the record's screenshot '$shot' is not the installed share/mibo/screenshots/start.png"

# The manual, compressed: rendered by man with groff's warnings on; its
# SYNOPSIS must name every option the program's --help names.
page=$prefix/share/man/man6/mibo.6.gz
man_text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$prefix/man.err")
[ $? = 0 ] && [ ! -s "$prefix/man.err" ] || fail "man -l $page: $(cat "$prefix/man.err")"
echo "$man_text" | grep -q "^MIBO(6)" || fail "the manual renders without its MIBO(6) heading"

# The command line of the installed program, which opens no window for these.
mibo=$prefix/games/mibo
help_text=$(env -u DISPLAY -u WAYLAND_DISPLAY "$mibo" --help 2>&1)
[ $? = 0 ] || fail "mibo --help ended with status $?, not 0"
synopsis=$(echo "$man_text" | sed -n '/^SYNOPSIS/,/^[A-Z]/p')
for option in $(echo "$help_text" | grep -o -- ' -[a-z]\b\|--[a-z][a-z-]*' | sort -u); do
  echo "$man_text" | grep -q -- "$option" || fail "the manual does not name $option, which --help names"
  echo "$synopsis" | grep -q -- "$option\b" || fail "the manual's SYNOPSIS leaves out $option, which --help names"
done
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$mibo" --version 2>&1)
[ $? = 0 ] || fail "mibo --version ended with status $?, not 0"
echo "$version" | grep -qx "mibo [0-9][0-9.]*" || fail "mibo --version printed '$version'"
# A bad command line: on the standard error the fault, then the pointer to
# --help; nothing on the standard output; status 2.
while IFS= read -r line; do
  read -r -a args <<<"$line"
  env -u DISPLAY -u WAYLAND_DISPLAY "$mibo" "${args[@]}" >"$prefix/out" 2>"$prefix/err" </dev/null
  got=$?
  [ $got = 2 ] || fail "mibo $line ended with status $got, not 2"
  [ "$(wc -l <"$prefix/err")" = 2 ] && grep -q "^mibo: " "$prefix/err" &&
    [ "$(tail -1 "$prefix/err")" = "Try 'mibo --help' for more information." ] && [ ! -s "$prefix/out" ] ||
    fail "mibo $line did not say what is wrong on the standard error: $(cat "$prefix/out" "$prefix/err")"
done <<'LINES'
--bogus
--scale
--scale 0
--volume=101
--data-dir
stray
LINES
[ $status = 0 ] && echo "the installed desktop entry, AppStream record, manual and command line are right"
exit $status
