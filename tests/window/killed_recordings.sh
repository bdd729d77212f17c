#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window program killed with SIGKILL at random moments of a recorded
# game, COUNT times (a program that ended before its kill, as when the
# display refused it, leaves a whole recording, replayed as such): each time the data folder's last.rec is a recording
# that the headless machine replays to its end with status 0, saying how
# far it goes ("ends after 3.1 s: the rest was not written"), and it goes to
# within a block's second of the moment of the kill. A pointer moves and
# clicks over the board all along, so that the game has input to record.
# Prints, for each kill, the seconds played and the seconds kept.
#
#   tests/window/killed_recordings.sh MIBO MIBO_SCRIPT OUTDIR [COUNT [SEED]]
#
# Needs Xvfb, xdotool, xwininfo and python3. Uses displays :241 to :250.
set -u
mibo=${1:?usage: killed_recordings.sh MIBO MIBO_SCRIPT OUTDIR [COUNT [SEED]]}
runner=${2:?}
out=${3:?}
count=${4:-50}
seed=${5:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-killed.XXXXXX")
. "$here/xvfb.sh"
trap stop_all EXIT
start_xvfb 241 250 "$work/xvfb.log" || die "no virtual display: $(cat "$work/xvfb.log")"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
echo "seed $seed, $count kills"
RANDOM=$seed

now() { date +%s.%N; }
# $1 - $2, seconds with three decimals.
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }

kills=0
ended=0
total_played=0
total_kept=0
worst_gap=0
for round in $(seq "$count"); do
  data=$work/data$round
  mkdir "$data"
  # The moment of the kill, 0.3 s to 6 s after the program started.
  after_ms=$((300 + RANDOM % 5700))
  started=$(now)
  (cd "$data" && exec "$mibo" --data-dir "$data" </dev/null >"$out/$round.stdout" 2>"$out/$round.stderr") &
  mibo_pid=$!
  deadline=$(awk -v s="$started" -v ms="$after_ms" 'BEGIN { printf "%.3f", s + ms / 1000 }')
  # Until that moment: the pointer over the board (where the window has
  # appeared), a click now and then.
  window=
  while awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t < d) }'; do
    kill -0 "$mibo_pid" 2>/dev/null || break
    if [ -z "$window" ]; then
      # Looked for at a pace that leaves the display to the program's
      # own connection.
      window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1)
      [ -n "$window" ] || { sleep 0.05; continue; }
    fi
    if [ -n "$window" ] && window_geometry "$window" 2>/dev/null; then
      # The board's squares: 33 pixels apart from (304, 100).
      x=$((wx + (ww - 640 * scale) / 2 + scale * (296 + RANDOM % 290)))
      y=$((wy + (wh - 480 * scale) / 2 + scale * (92 + RANDOM % 290)))
      xdotool mousemove "$x" "$y" 2>/dev/null
      [ $((RANDOM % 4)) = 0 ] && xdotool click 1 2>/dev/null
    fi
  done
  kill -KILL "$mibo_pid" 2>/dev/null
  killed=$(now)
  wait "$mibo_pid" 2>/dev/null
  status=$?
  mibo_pid=
  played=$(minus "$killed" "$started")
  if [ "$status" != 137 ]; then
    # Ended before the kill (the display refused it, say): its recording
    # is a whole one, with its end. (Not replayed: the headless machine
    # has the screen the window did not get, and goes another way.)
    cp -a "$data" "$out/$round.data"
    echo "kill $round: the program ended by itself (status $status): $(tail -1 "$out/$round.stdout")"
    ended=$((ended + 1))
    "$runner" --list "$data/last.rec" >"$out/$round.list" 2>&1 &&
      tail -1 "$out/$round.list" | grep -q '^[0-9]* end ' ||
      fail "kill $round: the recording of a program that ended by itself is not whole: $(tail -1 "$out/$round.list")"
    continue
  fi
  kills=$((kills + 1))
  # The recording's file takes its name as the program starts: a kill before
  # that leaves none (nor anything else).
  leftovers=$(cd "$data" && ls -A | grep -v '^last\.rec$' | grep -v '^score\.dat$')
  [ -z "$leftovers" ] || fail "kill $round: left in the data folder: $leftovers"
  if [ ! -e "$data/last.rec" ]; then
    [ -n "$window" ] && fail "kill $round: no last.rec after the window had opened"
    echo "kill $round: after $played s, before the recording began: no last.rec"
    continue
  fi
  cp "$data/last.rec" "$out/$round.rec"
  msg=$(cd "$work" && "$runner" --replay "$out/$round.rec" 2>&1 >/dev/null)
  rstatus=$?
  kept=$(printf '%s\n' "$msg" | sed -n 's/^the recording ends after \([0-9.]*\) s: the rest was not written$/\1/p')
  if [ "$rstatus" != 0 ] || [ -z "$kept" ]; then
    fail "kill $round after $played s: the replay ended with $rstatus: $msg"
    continue
  fi
  "$runner" --list "$out/$round.rec" >"$out/$round.list" 2>&1 ||
    fail "kill $round: --list refused it: $(tail -1 "$out/$round.list")"
  gap=$(minus "$played" "$kept")
  echo "kill $round: played $played s, kept $kept s ($(wc -c <"$out/$round.rec") bytes)"
  # A block goes out a second of play after its first entry; the rest of
  # the gap is the program's start before the recording's clock began. The
  # message gives the time kept to a tenth of a second, rounded: up to 0.05 s
  # over the time played.
  awk -v g="$gap" 'BEGIN { exit !(g >= -0.05 && g <= 2.0) }' ||
    fail "kill $round: played $played s but kept $kept s"
  total_played=$(awk -v a="$total_played" -v b="$played" 'BEGIN { print a + b }')
  total_kept=$(awk -v a="$total_kept" -v b="$kept" 'BEGIN { print a + b }')
  worst_gap=$(awk -v a="$worst_gap" -v b="$gap" 'BEGIN { print (b > a ? b : a) }')
done
echo "$kills kills ($ended of $count programs ended before theirs): $total_played s played, $total_kept s kept, at most $worst_gap s lost at a kill"
# A display that refuses more than one start in ten is no place for the test.
[ $((kills * 10)) -ge $((count * 9)) ] || fail "only $kills of $count programs lived to be killed"
[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "killed recordings: all good"
