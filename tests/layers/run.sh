#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layer check on the tree as it stands, and on copies of it with one
# wrong include planted each: every plant must be caught, and named.
#
#   run.sh CHECK_LAYERS SRC_DIR
set -u
check=${1:?usage: run.sh CHECK_LAYERS SRC_DIR} src=${2:?usage: run.sh CHECK_LAYERS SRC_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

python3 "$check" --src "$src" --graph || { echo "FAIL: the tree itself breaks its layers"; failures=1; }

# plant FILE LINE EXPECTED: the check on a copy with LINE added at the top
# of FILE must fail and print EXPECTED.
plant() {
  local file=$1 line=$2 expected=$3
  rm -rf "$work/src" && cp -a "$src" "$work/src"
  { echo "$line"; cat "$src/$file"; } >"$work/src/$file"
  local out
  out=$(python3 "$check" --src "$work/src" 2>&1)
  local status=$?
  if [ $status != 1 ] || ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAIL: $line in $file: status $status, output: $out"
    failures=$((failures + 1))
  else
    echo "caught: $line in $file"
  fi
}
plant draw/boxes.cpp '#include "ui/screen.h"' 'draw may not include "ui/screen.h"'
plant game/path.cpp '#include "ui/main.h"' 'game may not include "ui/main.h"'
plant input/mouse.cpp '#include "draw/boxes.h"' 'input may not include "draw/boxes.h"'
plant scores/scorefile.cpp '#include "platform/files_posix.h"' '"platform/files_posix.h" is for the backends'
plant ui/main.cpp '#include "platform/backend.h"' '"platform/backend.h" is for the backends'
plant scores/scorefile.cpp '#include <unistd.h>' '<unistd.h> is not the C++ standard library'
plant ui/main.cpp '#include <SDL.h>' '<SDL.h> is not the C++ standard library'
plant ui/main.cpp '#include <emscripten.h>' '<emscripten.h> is for backend/web/* alone'
plant app/mibo_web.cpp '#include <emscripten/html5.h>' '<emscripten/html5.h> is for backend/web/* alone'
plant backend/sdl/sdl_backend.cpp '#include <emscripten.h>' '<emscripten.h> is for backend/web/* alone'
plant backend/web/web_backend.cpp '#include "backend/sdl/sdl_backend.h"' \
  'backend/web may not include "backend/sdl/sdl_backend.h" (no backend includes another)'
plant backend/sdl/sdl_keys.cpp '#include "backend/headless/script.h"' \
  'backend/sdl may not include "backend/headless/script.h" (no backend includes another)'
plant desktop/options.cpp '#include "backend/sdl/sdl_backend.h"' 'desktop may not include "backend/sdl/sdl_backend.h"'
plant recorder/recording.cpp '#include "platform/backend.h"' 'recorder may not include "platform/backend.h"'
plant draw/figures.cpp '#include "draw/boardface.h"' 'modules in a circle: draw/boardface -> draw/figures'
plant platform/graphics.cpp '#include "state/globals.h"' 'platform may not include "state/globals.h"'
plant state/globals.cpp '#include "nowhere/missing.h"' 'is no header of src/'

# A line of layers.txt letting one backend include another is refused as
# the file is read (status 2).
rm -rf "$work/src" && cp -a "$src" "$work/src"
sed -i 's#^backend/web: .*#& backend/sdl#' "$work/src/layers.txt"
out=$(python3 "$check" --src "$work/src" 2>&1)
status=$?
if [ $status != 2 ] || ! grep -qF 'backend/web names backend/sdl: no backend includes another' <<<"$out"; then
  echo "FAIL: layers.txt letting backend/web include backend/sdl: status $status, output: $out"
  failures=$((failures + 1))
else
  echo "caught: layers.txt letting backend/web include backend/sdl"
fi

[ $failures = 0 ] && echo "layer check: every plant caught"
[ $failures = 0 ]
