#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in its window played with a game controller alone: SDL's
# virtual joystick (pad_window) is driven by pad_play.py, which reads the
# board from screenshots and makes its moves with the pad and A, opens the
# Top 10 with A and closes it with B, pulls the controller out and plugs
# it in again, and plays until a run of five has vanished; then Start held
# quits. The game must end by that Quit, with status 0, its state showing
# the points of the run.
#
#   tests/window/pad.sh PAD_WINDOW OUTDIR [MOVES]
#
# Needs Xvfb, xdotool, xwd, xwininfo, convert (ImageMagick) and python3.
# Uses displays :111 to :119.
set -u
pad_window=${1:?usage: pad.sh PAD_WINDOW OUTDIR [MOVES]}
out=${2:?}
moves=${3:-40}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
die() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwininfo convert python3; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-pad.XXXXXX")
. "$here/xvfb.sh"
trap stop_all EXIT
start_xvfb 111 119 "$work/xvfb.log" || die "no virtual display: $(cat "$work/xvfb.log")"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
# No window manager gives the window the focus; SDL keeps a controller's
# events from a window without it unless told.
export SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1

# A table no game of a few moves enters: the Quit asks for no name.
data=$work/data
mkdir "$data"
python3 -c '
import sys
rows = [("player%d" % k, 1000 - k) for k in range(10)]
text = "".join("%10s%5d" % r for r in rows).encode()
sys.stdout.buffer.write(bytes([0xE1, 0xE2, 0xE3]) + bytes((b << 1) & 0xFF for b in text))' >"$data/score.dat"
mkfifo "$work/pad"

# The X pointer away from the window: the game's pointer is the pad's.
xdotool mousemove 0 0
"$pad_window" "$data" "$work/pad" "$out/end.json" </dev/null >"$out/window.stdout" 2>"$out/window.stderr" &
mibo_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$mibo_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || die "no window named MIBO appeared: $(cat "$out/window.stderr")"
sleep 2
"$here/pad_play.py" "$window" "$work/pad" "$moves" "$mibo_pid" "$out" >"$out/moves.txt" 2>&1
played=$?
cat "$out/moves.txt"
await_end 50
[ "$played" = 0 ] || die "the controller's game: $(tail -3 "$out/moves.txt")"
[ "$status" = 0 ] || die "Start held did not end the game with status 0 (status '$status'): $(cat "$out/window.stderr")"
score=$(sed -n 's/.*"scor":\([0-9]*\).*/\1/p' "$out/end.json")
[ "${score:-0}" -ge 5 ] || die "the game ended with a score of '${score}', not the run's 5 or more"
echo "the controller's game ended by Start with a score of $score"
