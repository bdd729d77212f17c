#!/usr/bin/env bash
# The desktop entry and the AppStream record as they are installed: the
# build goes into a prefix of its own, and the files there go through the
# freedesktop.org validators (packages desktop-file-utils, appstream); the
# entry's Exec and Icon must name a program and icons the prefix holds.
#
#   validate.sh BUILD_DIR
set -u
build=${1:?usage: validate.sh BUILD_DIR}
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (packages desktop-file-utils, appstream; scripts/deps.sh test)"; exit 1; }
done
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mibo-validate.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { echo "FAIL: cmake --install: $(cat "$prefix/install.log")"; exit 1; }
desktop=$prefix/share/applications/mibo.desktop
metainfo=$prefix/share/metainfo/mibo.metainfo.xml
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -f "$desktop" ] || { echo "FAIL: no desktop entry installed at $desktop"; exit 1; }
[ -f "$metainfo" ] || { echo "FAIL: no AppStream record installed at $metainfo"; exit 1; }

# desktop-file-validate prints its faults and warnings and exits 0 even for
# warnings: anything printed is a failure here.
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then
  fail "desktop-file-validate $desktop:"; echo "$out"
fi
grep -qx 'Categories=Game;BoardGame;' "$desktop" || fail "Categories is not Game;BoardGame;"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$program" ] || fail "Exec names '$program', which is not installed in bin/"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for n in 16 22 24 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${n}x$n/apps/$icon.png" ] || fail "Icon '$icon' has no ${n}x$n picture"
done

# Every warning and error fails. The one exception: the record's id is the
# program's name, not a reverse domain name, for the game has no domain.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" ||
  fail "appstreamcli validate $metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = mibo.desktop ] || fail "the record launches '$launchable', not the installed mibo.desktop"
[ $status = 0 ] && echo "the installed desktop entry and AppStream record are valid"
exit $status
