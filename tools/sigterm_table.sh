#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SIGTERM at random moments of a window game whose score enters the Top 10
# (a table whose tenth score is -1): N runs (50 unless told), each in one
# of the game's states at random (the main loop, the Help window open, Quit
# walking down the table, its name entry with a name half typed, a figure
# selected), with a sound device (SDL's dummy driver). Each must end within
# a second with status 0, the entry saved (under the name typed, or the
# last name kept in the config, or blanks) and last.rec a recording that
# loads. Prints a line per run and a summary table.
#
#   tools/sigterm_table.sh MIBO MIBO_SCRIPT [N]
set -u
mibo=${1:?usage: sigterm_table.sh MIBO MIBO_SCRIPT [N]}
runner=${2:?}
n=${3:-50}
here=$(cd "$(dirname "$0")" && pwd)
tests=$here/../tests
. "$tests/exits/exit_support.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-sigterm.XXXXXX")
. "$tests/window/xvfb.sh"
trap stop_all EXIT
start_xvfb 161 199 "$work/xvfb.log" || { echo "no virtual display" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER=dummy
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
table() {
  python3 -c '
import sys
rows = [("player%d" % k, 1000 - k) for k in range(9)] + [("last", -1)]
text = "".join("%10s%5d" % r for r in rows).encode()
sys.stdout.buffer.write(bytes([0xE1, 0xE2, 0xE3]) + bytes((b << 1) & 0xFF for b in text))'
}
tenth() {
  python3 -c '
import sys
text = bytes(b >> 1 for b in open(sys.argv[1], "rb").read()[3:]).decode("latin-1")
print("%s|%s" % (text[135:145], text[145:150].strip()))' "$1"
}
states=(main_loop help quit_walking name_entry figure)
ok=0 slowest=0
declare -A per_state
for i in $(seq "$n"); do
  rm -rf "$work/data" "$work/home"
  mkdir -p "$work/data" "$work/home/.config/mibo"
  table >"$work/data/score.dat"
  kept=
  if [ $((RANDOM % 2)) -eq 0 ]; then
    kept=Ana
    printf 'last_name = Ana\n' >"$work/home/.config/mibo/mibo.conf"
  fi
  state=${states[$((RANDOM % ${#states[@]}))]}
  "$mibo" --data-dir "$work/data" </dev/null >/dev/null 2>"$work/err" &
  mibo_pid=$!
  window=
  deadline=$(($(now_ms) + 20000))
  while [ -z "$window" ] && [ "$(now_ms)" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --pid "$mibo_pid" --name '^MIBO$' 2>/dev/null | head -1)
    [ -n "$window" ] || sleep 0.05
  done
  if [ -z "$window" ]; then
    echo "run $i: no window appeared: $(head -c 300 "$work/err")"
    kill -KILL "$mibo_pid" 2>/dev/null
    wait "$mibo_pid" 2>/dev/null
    mibo_pid=
    continue
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep_ms() { local until=$(($(now_ms) + $1)); while [ "$(now_ms)" -lt "$until" ]; do sleep 0.01; done; }
  sleep_ms 800
  typed=
  case $state in
    help) xdotool key --window "$window" h 2>/dev/null ;;
    quit_walking) xdotool key --window "$window" q 2>/dev/null ;;
    name_entry)
      xdotool key --window "$window" q 2>/dev/null
      sleep_ms 5500
      typed=Bo
      xdotool type --window "$window" "$typed" 2>/dev/null
      ;;
    figure)
      # Every square is clicked in turn until one holds a figure: the
      # selection loop then blinks it.
      window_geometry "$window" >/dev/null 2>&1
      xdotool mousemove --window "$window" $(((33 * 4 + 304) * scale)) $(((33 * 4 + 100) * scale)) click 1 2>/dev/null
      ;;
  esac
  at=$((RANDOM % 3000))
  sleep_ms "$at"
  t0=$(now_ms)
  kill -TERM "$mibo_pid"
  deadline=$((t0 + 1000))
  while kill -0 "$mibo_pid" 2>/dev/null && ! wait_exited "$mibo_pid" && [ "$(now_ms)" -le "$deadline" ]; do sleep 0.01; done
  if kill -0 "$mibo_pid" 2>/dev/null && ! wait_exited "$mibo_pid"; then
    status=
    kill -KILL "$mibo_pid"
    wait "$mibo_pid" 2>/dev/null
  else
    wait "$mibo_pid"
    status=$?
  fi
  latency=$(($(now_ms) - t0))
  mibo_pid=
  entry=$(tenth "$work/data/score.dat")
  rec=no
  "$runner" --list "$work/data/last.rec" >/dev/null 2>&1 && rec=yes
  name=${entry%|*}
  name=${name%"${name##*[! ]}"}
  # The name typed so far is what the game had read of the keys when the
  # signal came: all of them, a first part, or none (then the kept name).
  named=no
  if [ -n "$typed" ] && [ -n "$name" ] && [ "${typed#"$name"}" != "$typed" ]; then named=yes; fi
  [ "$name" = "$kept" ] && named=yes
  good=no
  if [ "$status" = 0 ] && [ "$latency" -le 1000 ] && [ "${entry##*|}" = 0 ] && [ "$named" = yes ] &&
     [ "$rec" = yes ]; then
    good=yes
    ok=$((ok + 1))
  fi
  [ "$good" = yes ] || echo "run $i stderr: $(head -c 400 "$work/err")"
  [ "$latency" -gt "$slowest" ] && slowest=$latency
  per_state[$state]=$((${per_state[$state]:-0} + 1))
  echo "run $i: $state, +$at ms, kept name '${kept}', typed '${typed}': status ${status:-(still running)} after $latency ms, tenth '$entry', last.rec $rec: $good"
done
echo
echo "| runs | ended within 1 s, status 0, entry saved under the name due, last.rec loads | slowest |"
echo "|---|---|---|"
echo "| $n | $ok | $slowest ms |"
for s in "${states[@]}"; do echo "  $s: ${per_state[$s]:-0} runs"; done
