#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game played in the window and recorded, then replayed on the headless
# machine. The window starts from a fixed moment (MIBO_START) and a driver
# plays a script at the real pace from it (drive.py): the short game's six
# moves with a run of five, the About window opened and closed, Quit with a
# score that enters the Top 10 and a name typed in; at each of the script's
# shots the window shows the board and the score the headless machine shows
# at that moment. The headless replay of the recording ends on the same
# picture and in the same state as the window did (the picture and the
# state dump each program leaves as it ends), saves the same table (into
# its scratch folder, the player's own left alone), asks for the same tones
# in the same order as the window's game did, and gives the same outputs
# when run twice. The data folder keeps the session as last.rec and as
# top/10.rec for the new tenth entry; a replay in the window ends on Esc and
# writes nothing.
#
#   tests/window/record.sh MIBO MIBO_SCRIPT OUTDIR
#
# Needs what tests/window/run.sh needs. Uses displays :101 to :109.
set -u
mibo=${1:?usage: record.sh MIBO MIBO_SCRIPT OUTDIR}
runner=${2:?}
out=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwininfo convert python3; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-record.XXXXXX")
. "$here/xvfb.sh"
trap stop_all EXIT
# Each start of the program gets a fresh display, kept from resetting: a
# server that resets as a client leaves may refuse the next one, and a
# replay in the window on a display an earlier game used ended at once.
fresh_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
  XVFB_OPTIONS=-noreset start_xvfb 101 109 "$work/xvfb.log" || die "no virtual display: $(cat "$work/xvfb.log")"
}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME

# Nine high scores and a tenth of -1: whatever the game scores enters at
# the tenth place.
table() {
  python3 -c '
import sys
rows = [("player%d" % k, 1000 - k) for k in range(9)] + [("last", -1)]
text = "".join("%10s%5d" % r for r in rows).encode()
sys.stdout.buffer.write(bytes([0xE1, 0xE2, 0xE3]) + bytes((b << 1) & 0xFF for b in text))'
}
entry() {
  python3 -c '
import sys
text = bytes(b >> 1 for b in open(sys.argv[1], "rb").read()[3:]).decode("latin-1")
print("%s|%s" % (text[135:145].strip(), text[145:150].strip()))' "$1"
}

data=$work/data
mkdir "$data"
table >"$data/score.dat"
cp "$data/score.dat" "$out/table-before.dat"

# The program's window has appeared (sets window), or the program ended.
window_or_end() {
  window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1)
  [ -n "$window" ] || ! kill -0 "$mibo_pid" 2>/dev/null
}
start_window() {  # OUTPUT_PREFIX ARGS...
  local prefix=$1
  shift
  fresh_display
  (cd "$data" && exec "$mibo" --data-dir "$data" "$@" </dev/null >"$prefix.stdout" 2>"$prefix.stderr") &
  mibo_pid=$!
  window=
  wait_until 20 window_or_end
  [ -n "$window" ] || die "no window named MIBO appeared: $(cat "$prefix.stderr")"
}
shot() { xwd -root -silent | convert xwd:- "png:$1"; }

# ---- the game in the window ----
# The moves of game.txt (five, a run of five among them), the About window,
# and Quit with a name typed (record_end.txt). The window starts from the
# moment the game was made for, so it deals its board, and the script is
# played at the real pace from that start: at every shot the window must
# show the board and the score the headless machine shows at that moment.
moment="1995-03-07 12:00:00"
cat "$here/game.txt" "$here/record_end.txt" >"$out/game.txt"
# The headless machine's pictures; and the same input 150 ms early or late
# must build the same boards, so that the window, whose input and drawing
# come a little late, meets the same random spawns (each seeded from the
# second it falls in).
for shift in 0 -150 150; do
  h=$out/headless$shift
  mkdir -p "$h"
  cp "$out/table-before.dat" "$h/score.dat"
  awk -v d="$shift" 'BEGIN { done = 0 } !done && $1 == "wait" { print "wait", $2 + d; done = 1; next } { print }' \
    "$out/game.txt" >"$h/game.txt"
  "$runner" --start "$moment" --dir "$h" --end-dump "$h/end.json" "$h/game.txt" >/dev/null 2>"$h/stderr" ||
    die "mibo-script could not play the game: $(cat "$h/stderr")"
done
# (The dumps but for the clocks: the virtual time and the chronometer.)
for d in "$out"/headless0/*.json; do
  for shift in -150 150; do
    python3 -c '
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
for d in (a, b): d.pop("t"), d.pop("q")
sys.exit(a != b)' "$d" "$out/headless$shift/$(basename "$d")" ||
      die "the game's input $shift ms off its time gives another $(basename "$d"): its timing leaves the window no room"
  done
done
grep -q '"nume":\[.*"recorder *"\]' "$out/headless0/end.json" || die "the headless game did not end with the name entered"

played_from=$(date +%s)
fixed_start "$moment"
MIBO_EXIT_SHOT=$out/window-end.png MIBO_EXIT_DUMP=$out/window-end.json start_window "$out/window" --record "$out/game.rec"
unset MIBO_START
xdotool windowfocus --sync "$window" 2>/dev/null
python3 "$here/drive.py" "$window" "$anchor" "$out/game.txt" "$out/headless0" "$out" >"$out/drive.txt" 2>&1 ||
  fail "the window did not play as the headless machine: $(grep -v '^[a-z0-9_-]*\.png (line' "$out/drive.txt")"
cat "$out/drive.txt"
await_end 200
[ "$status" = 0 ] || fail "the recorded game ended with status '$status', not 0: $(cat "$out/window.stderr")"
played=$(($(date +%s) - played_from))
kill "$mibo_pid" 2>/dev/null
mibo_pid=
cp "$data/score.dat" "$out/table-after.dat"
got=$(entry "$data/score.dat")
[ "$got" = "recorder|5" ] || fail "the tenth entry is $got, not the name typed with the game's 5 points"
[ -s "$out/game.rec" ] || die "--record left no recording"
[ -s "$out/window-end.png" ] || die "the window left no end picture"
cmp -s "$out/game.rec" "$data/last.rec" || fail "last.rec is not the session's recording"
[ -s "$data/top/10.rec" ] || fail "no top/10.rec for the new tenth entry"
for r in 1 2 3 4 5 6 7 8 9; do
  [ -e "$data/top/$r.rec" ] && fail "top/$r.rec kept for an entry no game here made"
done
echo "the window game's recording: $(wc -c <"$out/game.rec") bytes"

# ---- its replays on the headless machine ----
for n in 1 2; do
  mkdir -p "$out/replay$n/saves"
  (cd "$out/replay$n" && "$runner" --replay "$out/game.rec" --saves "$out/replay$n/saves" \
     --sound "$out/replay$n/sound.log" --end-shot "$out/replay$n/end.png" \
     --end-dump "$out/replay$n/end.json" >"$out/replay$n/stdout" 2>"$out/replay$n/stderr")
  status=$?
  [ "$status" = 0 ] || fail "headless replay $n ended with $status: $(cat "$out/replay$n/stderr")"
done
cmp -s "$out/window-end.png" "$out/replay1/end.png" ||
  fail "the replay does not end on the window's last picture (see replay1/end.png, window-end.png)"
# The state as each program ended, but for "t", the headless machine's own
# clock (which the window does not run).
python3 -c '
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
for d in (a, b): d.pop("t")
sys.exit(a != b)' "$out/window-end.json" "$out/replay1/end.json" ||
  fail "the replay does not end in the window's last state (window-end.json, replay1/end.json)"
cmp -s "$out/table-after.dat" "$out/replay1/saves/score.dat" ||
  fail "the replay did not save the table the window saved"
cmp -s "$out/table-before.dat" "$out/replay1/score.dat" 2>/dev/null && fail "the replay wrote a score.dat beside it"
for f in end.png end.json sound.log saves/score.dat; do
  cmp -s "$out/replay1/$f" "$out/replay2/$f" || fail "two replays of one recording gave two ${f}s"
done
grep -q '"nume":\[.*"recorder *"\]' "$out/replay1/end.json" || fail "the replay's end state lacks the name: $(cat "$out/replay1/end.json")"

# The tones: those the window's game asked for (in its recording) and
# those the replay asked for, in order; the recording keeps a tone only
# when it changes, so repeats in the replay's log fold into one.
"$runner" --list "$out/game.rec" | awk '$2 == "speaker" { print $3 }' >"$out/window-tones.txt"
awk '{ v = ($2 == "sound") ? $3 : 0; if (NR == 1 || v != last) print v; last = v }' \
  "$out/replay1/sound.log" | awk 'NR > 1 || $1 != 0' >"$out/replay-tones.txt"
[ -s "$out/window-tones.txt" ] || fail "the window's game asked for no tone"
cmp -s "$out/window-tones.txt" "$out/replay-tones.txt" ||
  fail "the replay's tones are not the window's (window-tones.txt, replay-tones.txt)"
echo "tones: $(wc -l <"$out/window-tones.txt") changes of the speaker, the same in the replay"

# The recording of the tenth entry: the game up to its save, which it makes
# again.
mkdir -p "$out/top10/saves"
(cd "$out/top10" && "$runner" --replay "$data/top/10.rec" --saves "$out/top10/saves" >/dev/null 2>"$out/top10/stderr") ||
  fail "top/10.rec does not replay: $(cat "$out/top10/stderr")"
cmp -s "$out/table-after.dat" "$out/top10/saves/score.dat" || fail "top/10.rec does not make the entry again"

# ---- a replay in the window: Esc ends it, and it writes nothing ----
cp "$data/last.rec" "$out/last-before.rec"
start_window "$out/window-replay" --replay "$out/game.rec"
# Esc once the replay has dealt the recorded board.
wait_shows 10 "$window" "$out/headless0/start.png" --pointer 320,240 ||
  fail "the replay in the window did not show the recorded game's start"
kill -0 "$mibo_pid" 2>/dev/null || fail "the replay in the window ended by itself at its start"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape
await_end 200
[ "$status" = 0 ] || fail "Esc ended the window's replay with '$status', not 0: $(cat "$out/window-replay.stderr")"
cmp -s "$out/table-after.dat" "$data/score.dat" || fail "the window's replay changed score.dat"
cmp -s "$out/last-before.rec" "$data/last.rec" || fail "the window's replay changed last.rec"

# ---- a replay in the window played to its end ----
# It keeps the pace the game was played at, so it ends about when the game
# did (the bound is only there to stop a replay that crawls or hangs), on
# the window's last picture, and again writes nothing.
MIBO_EXIT_SHOT=$out/window-replay-end.png start_window "$out/window-replay-whole" --replay "$out/game.rec"
await_end $((played * 15 + 200))
if [ -z "$status" ]; then
  fail "the window's replay of a ${played} s game had not ended after $((played * 3 / 2 + 20)) s"
else
  [ "$status" = 0 ] || fail "the window's replay ended with '$status': $(cat "$out/window-replay-whole.stderr")"
  cmp -s "$out/window-end.png" "$out/window-replay-end.png" ||
    fail "the window's replay does not end on the game's last picture (window-replay-end.png, window-end.png)"
fi
cmp -s "$out/table-after.dat" "$data/score.dat" || fail "the window's whole replay changed score.dat"
cmp -s "$out/last-before.rec" "$data/last.rec" || fail "the window's whole replay changed last.rec"

# ---- a recording of the headless machine, replayed in the window ----
# The headless machine polls many times a millisecond, so nearly all of its
# reads find nothing new; the window must not sleep on them as it does when
# idle, or the replay crawls (a 6 s game once took minutes). The bound is
# ten times the game's length: a guard, not a measure.
mkdir -p "$out/headless-rec"
printf '%s\n' "wait 2500" "click 370 364" "wait 400" "click 568 100" "wait 3000" "key q" "wait 2000" \
  >"$out/headless-rec/script"
cp "$out/table-before.dat" "$out/headless-rec/score.dat"
"$runner" --dir "$out/headless-rec" --record "$out/headless-rec/game.rec" \
  --end-shot "$out/headless-rec/end.png" "$out/headless-rec/script" >/dev/null 2>"$out/headless-rec/stderr" ||
  fail "mibo-script could not record the short game: $(cat "$out/headless-rec/stderr")"
MIBO_EXIT_SHOT=$out/headless-rec/window-end.png start_window "$out/headless-rec/window" --replay "$out/headless-rec/game.rec"
await_end 600
if [ -z "$status" ]; then
  fail "the window's replay of a 6 s headless game had not ended after 60 s"
else
  [ "$status" = 0 ] || fail "the window's replay of the headless game ended with '$status'"
  cmp -s "$out/headless-rec/end.png" "$out/headless-rec/window-end.png" ||
    fail "the window's replay of the headless game ends elsewhere (headless-rec/end.png, window-end.png)"
fi

[ "$failures" = 0 ] || { echo "$failures failure(s); outputs in $out" >&2; exit 1; }
echo "recorded window game replayed: all good; outputs in $out"
