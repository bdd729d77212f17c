#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Headless games recorded with mibo-script --record and replayed with
# --replay: the replay's shots, dumps and sound log are those of the
# recorded run, byte for byte, twice over; the replay leaves the data
# folder's score.dat alone and writes its save to the scratch folder only;
# a changed or foreign file is refused with a reason and status 2; a file
# cut short (its writer killed) replays to its last whole block and says
# how far that is.
#
#   run.sh MIBO_SCRIPT SCENARIO_DIR OUT_DIR
set -u
runner=${1:?usage: run.sh MIBO_SCRIPT SCENARIO_DIR OUT_DIR}
scenarios=${2:?}
out=${3:?}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The scenario's input, its prefix files first (as tests/scenarios/run.sh
# joins them).
input_of() {
  local d=$scenarios/$1
  if [ -f "$d/prefix" ]; then
    grep -v '^\s*\(#\|$\)' "$d/prefix" | while read -r file mode; do
      if [ "$mode" = moves-only ]; then
        grep -v '^\(shot\|dump\) ' "$scenarios/$file"
      else
        cat "$scenarios/$file"
      fi
    done
  fi
  cat "$d/script"
}

# The same script without its input: a click's 50 ms stay as a wait, so
# that every shot and dump falls at its time.
observing_only() {
  awk '/^click / { print "wait 50"; next }
       /^(move|key|type) / || /^(down|up|rdown|rup)$/ { next }
       { print }'
}

for name in play_game scores_quit_entry game_over no_mouse mouse_keys_game; do
  d=$scenarios/$name
  w=$out/$name
  mkdir -p "$w/rec" "$w/replay1" "$w/replay2" "$w/scratch1" "$w/scratch2"
  input_of "$name" >"$w/input.txt"
  observing_only <"$w/input.txt" >"$w/observe.txt"
  for dir in rec replay1 replay2; do [ -d "$d/files" ] && cp "$d/files/"* "$w/$dir/"; done
  args=$(cat "$d/args" 2>/dev/null)
  # shellcheck disable=SC2086
  "$runner" $args --dir "$w/rec" --sound "$w/rec/sound.log" --record "$w/game.rec" \
    "$w/input.txt" >"$w/rec.out" 2>&1
  rec_status=$?
  [ -s "$w/game.rec" ] || { fail "$name: no recording"; continue; }
  for n in 1 2; do
    (cd "$w/replay$n" && "$runner" --replay "$w/game.rec" --saves "$w/scratch$n" \
       --sound "$w/replay$n/sound.log" "$w/observe.txt" >"$w/replay$n.out" 2>&1)
    status=$?
    [ "$status" = "$rec_status" ] || fail "$name: replay $n ended with $status, the recorded run with $rec_status: $(cat "$w/replay$n.out")"
  done
  # A dump at the very instant of an input line shows the pointer where
  # that input just put it, before the game has made any call: no replay of
  # the game's calls can know it. Those dumps are compared without it.
  in_flight=$(awk '/^(move|click|key|type) / || /^(down|up|rdown|rup)$/ { hot = 1; next }
                   /^dump / { if (hot) print $2; next }
                   /^wait / { hot = 0 }' "$w/input.txt")
  for f in "$w/rec/"*; do
    base=$(basename "$f")
    [ "$base" = score.dat ] && continue
    if printf '%s\n' $in_flight | grep -qx "$base"; then
      python3 -c '
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
for d in (a, b): d.pop("pointer")
sys.exit(a != b)' "$f" "$w/replay1/$base" || fail "$name: the replay's $base is not the recorded run's (but for the pointer)"
    else
      cmp -s "$f" "$w/replay1/$base" || fail "$name: the replay's $base is not the recorded run's"
    fi
    cmp -s "$w/replay1/$base" "$w/replay2/$base" || fail "$name: two replays gave two ${base}s"
  done
  if [ -f "$d/files/score.dat" ]; then
    cmp -s "$d/files/score.dat" "$w/replay1/score.dat" || fail "$name: the replay changed the data folder's score.dat"
    if ! cmp -s "$d/files/score.dat" "$w/rec/score.dat"; then
      cmp -s "$w/rec/score.dat" "$w/scratch1/score.dat" ||
        fail "$name: the replay's save in the scratch folder is not the recorded run's"
    fi
  fi
  echo "$name: $(wc -c <"$w/game.rec") bytes recorded, replayed twice the same"
done

# What an idle hour costs: the start screen left alone for an hour.
printf 'wait 3600000\n' >"$out/idle.txt"
mkdir -p "$out/idle"
cp "$scenarios/play_game/files/score.dat" "$out/idle/"
"$runner" --dir "$out/idle" --record "$out/idle.rec" "$out/idle.txt" >/dev/null 2>&1
echo "an idle hour: $(wc -c <"$out/idle.rec") bytes"

# Damaged files, from the idle hour's recording (the longest): every one
# refused with a line that names the file, and status 2.
rec=$out/idle.rec
refused() {  # FILE WHAT
  local msg status
  msg=$(cd "$out" && "$runner" --replay "$1" 2>&1 >/dev/null)
  status=$?
  [ "$status" = 2 ] || fail "$2: status $status, not 2"
  case $msg in *"$1"*damaged* | *"$1"*"not a recording"*) ;; *) fail "$2: said '$msg'" ;; esac
}
size=$(wc -c <"$rec")
for n in 0 7 8 20; do
  head -c "$n" "$rec" >"$out/cut.rec"
  refused "$out/cut.rec" "cut at byte $n, in its header"
done
# Cut anywhere after its header: the replay goes as far as the blocks
# before the cut, ends with status 0 and says where; the later the cut, the
# further it goes.
kept_before=0
for ((n = 64; n < size; n += size / 16)); do
  head -c "$n" "$rec" >"$out/cut.rec"
  msg=$(cd "$out" && "$runner" --replay "$out/cut.rec" 2>&1 >/dev/null)
  status=$?
  kept=$(printf '%s\n' "$msg" | sed -n 's/^the recording ends after \([0-9.]*\) s: the rest was not written$/\1/p')
  if [ "$status" != 0 ] || [ -z "$kept" ]; then
    fail "cut at byte $n: status $status, said '$msg'"
  elif ! awk -v a="$kept_before" -v b="$kept" 'BEGIN { exit !(b >= a && b < 3600) }'; then
    fail "cut at byte $n: ends after $kept s, a cut before it after $kept_before s"
  fi
  kept_before=${kept:-$kept_before}
done
for seed in $(seq 1 40); do
  python3 - "$rec" "$out/changed.rec" "$seed" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
rng = random.Random(int(sys.argv[3]))
for _ in range(rng.randint(1, 8)):
    at = rng.randrange(len(data))
    data[at] = (data[at] + rng.randrange(1, 256)) % 256
open(sys.argv[2], 'wb').write(data)
PY
  refused "$out/changed.rec" "random bytes changed (seed $seed)"
done
refused "$(cd "$scenarios" && pwd)/play_game/expected/start.png" "a picture"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "recordings: all good"
