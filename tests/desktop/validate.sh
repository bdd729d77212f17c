#!/usr/bin/env bash
# The desktop entry and the AppStream record as installed, through the
# freedesktop.org validators. Status 77 (skipped) when a validator is not
# installed (packages desktop-file-utils, appstream).
#
#   validate.sh DESKTOP_FILE METAINFO_FILE
set -u
desktop=${1:?usage: validate.sh DESKTOP_FILE METAINFO_FILE}
metainfo=${2:?usage: validate.sh DESKTOP_FILE METAINFO_FILE}
missing=
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "SKIPPED: not installed:$missing (packages desktop-file-utils, appstream)"
  exit 77
fi

status=0
# desktop-file-validate prints its faults and warnings and exits 0 even for
# warnings: anything printed is a failure here.
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then
  echo "desktop-file-validate $desktop:"; echo "$out"; status=1
fi
grep -qx 'Categories=Game;BoardGame;' "$desktop" || { echo "$desktop: Categories is not Game;BoardGame;"; status=1; }

# Every warning and error fails. The one exception: the record's id is the
# program's name, not a reverse domain name, for the game has no domain.
if ! appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo"; then
  status=1
fi
[ $status = 0 ] && echo "the desktop entry and the AppStream record are valid"
exit $status
