#!/usr/bin/env bash
# The licence line at the head of each source file the project keeps:
#   SPDX-License-Identifier: MIT
# in the file's own comment style, after a #! line or an XML or DOCTYPE
# declaration when there is one. Data (tables, recordings, pictures, the
# fuzzers' corpus), the Markdown texts and LICENSE itself carry none.
#
#   tools/spdx_headers.sh check   lists the files without it (status 1 if any)
#   tools/spdx_headers.sh add     adds it to those files
set -eu
mode=${1:?usage: spdx_headers.sh check|add}
case $mode in check | add) ;; *) echo "usage: spdx_headers.sh check|add" >&2; exit 2 ;; esac
cd "$(dirname "$0")/.."
tag="SPDX-License-Identifier: MIT"

# The comment that holds the tag in FILE's language; nothing for a file
# that carries none.
comment_for() {
  case $1 in
    tests/fuzz/corpus/* | tests/scenarios/*/*.png | *.md | LICENSE | *.dat | *.rec | *.png | *.json) ;;
    # The software centre's record states its own licence, metadata_license.
    *.metainfo.xml.in) ;;
    *.cpp | *.h | *.js | *.mjs) echo "// $tag" ;;
    *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | .gitignore | .ci/* | *.desktop.in) echo "# $tag" ;;
    *.6) echo ".\\\" $tag" ;;
    *.html | *.xml | *.xml.in | *.svg) echo "<!-- $tag -->" ;;
    *.webmanifest) ;;  # JSON: no comments
    *) ;;
  esac
}

missing=0
while IFS= read -r f; do
  [ -f "$f" ] || continue
  line=$(comment_for "$f")
  [ -n "$line" ] || continue
  head -5 "$f" | grep -qF "$tag" && continue
  if [ "$mode" = check ]; then
    echo "$f"
    missing=$((missing + 1))
    continue
  fi
  first=$(head -1 "$f")
  case $first in
    '#!'* | '<?xml'* | '<!DOCTYPE'* | '<!doctype'*)
      { echo "$first"; echo "$line"; tail -n +2 "$f"; } >"$f.spdx" ;;
    *) { echo "$line"; cat "$f"; } >"$f.spdx" ;;
  esac
  chmod --reference="$f" "$f.spdx"
  mv "$f.spdx" "$f"
done < <(git ls-files)
if [ "$mode" = check ]; then
  [ "$missing" = 0 ] && echo "every source file has its licence line" && exit 0
  echo "$missing file(s) without '$tag'" >&2
  exit 1
fi
