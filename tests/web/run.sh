#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page in Debian's Chromium, driven by playwright-core: the page
# built by scripts/web.sh against the pictures mibo-script takes of the
# same moments.
#
#   run.sh SITE_DIR MIBO_SCRIPT WORK_DIR
#
# WORK_DIR gets playwright-core (installed once, from npm), the reference
# pictures and the test's own output (shots of the canvas on failure).
set -eu
site=${1:?usage: run.sh SITE_DIR MIBO_SCRIPT WORK_DIR}
script=${2:?usage: run.sh SITE_DIR MIBO_SCRIPT WORK_DIR}
work=${3:?usage: run.sh SITE_DIR MIBO_SCRIPT WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ ! -d "$work/node/node_modules/playwright-core" ]; then
  echo "== npm install playwright-core into $work/node"
  mkdir -p "$work/node"
  (cd "$work/node" && [ -f package.json ] || echo '{"private": true}' >"$work/node/package.json")
  npm install --prefix "$work/node" --no-audit --no-fund --silent playwright-core
fi

# The references: mibo-script from the same date and time as the browser's
# clock starts at with each page (its default start), in the middle of each
# second: the idle start screen, and a figure selected at 500 ms.
ref=$work/ref
rm -rf "$ref" && mkdir -p "$ref/idle" "$ref/blink" "$ref/top10"
cp "$src/data/score.dat" "$ref/idle/"
cp "$src/data/score.dat" "$ref/blink/"
{ printf 'wait 500\nshot s0.png\n'; for s in $(seq 1 40); do printf 'wait 1000\nshot s%d.png\n' "$s"; done; } \
  >"$ref/idle/input.txt"
"$script" --dir "$ref/idle" "$ref/idle/input.txt" >/dev/null
{ printf 'wait 500\nclick 370 364\nwait 950\nshot b1.png\n'
  for s in $(seq 2 40); do printf 'wait 1000\nshot b%d.png\n' "$s"; done; } >"$ref/blink/input.txt"
"$script" --dir "$ref/blink" "$ref/blink/input.txt" >/dev/null
# The Top 10 as the test's game leaves it, its window open (the clock has
# ticked by then: the test compares the panel round the board alone).
cp "$src/tests/scenarios/scores_quit_entry/expected/score.dat" "$ref/top10/"
printf 'wait 200\nkey t\nwait 3000\nshot top10.png\n' >"$ref/top10/input.txt"
"$script" --dir "$ref/top10" "$ref/top10/input.txt" >/dev/null

# The start screen with the marks on the figures.
mkdir -p "$ref/marks"
cp "$src/data/score.dat" "$ref/marks/"
printf 'wait 500\nshot start.png\n' >"$ref/marks/input.txt"
"$script" --marks --dir "$ref/marks" "$ref/marks/input.txt" >/dev/null

# Quick taps on Sound, as the window test plays them.
mkdir -p "$ref/taps"
cp "$src/data/score.dat" "$ref/taps/"
{ printf 'wait 500\n'; cat "$src/tests/window/sound_taps.txt"; } >"$ref/taps/input.txt"
"$script" --dir "$ref/taps" "$ref/taps/input.txt" >/dev/null

# A recording made headless, for the page to watch: the short game, with
# mibo-script's picture as it ends.
mkdir -p "$ref/headless"
cp "$src/data/score.dat" "$ref/headless/"
grep -v '^\(shot\|dump\) ' "$src/tests/scenarios/common/short_game.txt" >"$ref/headless/input.txt"
"$script" --dir "$ref/headless" --record "$ref/headless/game.rec" --end-shot "$ref/headless/end.png" \
  "$ref/headless/input.txt" >/dev/null

# A server of the page on loopback, ended with the test.
. "$(dirname "$0")/serve.sh"
serve_site "$site" "$work/server.log"
trap 'kill $server 2>/dev/null || true' EXIT

export MIBO_URL=http://127.0.0.1:$port/ MIBO_REF=$ref MIBO_SRC=$src MIBO_OUT=$work/out
export MIBO_NODE_MODULES=$work/node/node_modules MIBO_SCRIPT=$(cd "$(dirname "$script")" && pwd)/$(basename "$script")
export MIBO_CHROMIUM=${MIBO_CHROMIUM:-$(command -v chromium || echo /usr/bin/chromium)}
rm -rf "$work/out" && mkdir -p "$work/out"
node --test --test-concurrency=1 "$here/e2e.test.mjs" "$here/layout.test.mjs" "$here/recordings.test.mjs"
