#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Window replays with a sound device (SDL's dummy driver) ended at random
# moments: N (20 unless told) each by Esc and by SIGTERM at a random moment
# of a 12 s recording that beeps once at 1 s, and by a divergence at the
# end of recordings of random lengths (2 to 12 s). Prints a line per run
# and a table: how many ended within a second of their cause with the
# documented status (0; 2 for the divergence), and the slowest.
#
#   tools/exits_table.sh MIBO MIBO_SCRIPT [N]
set -u
mibo=${1:?usage: exits_table.sh MIBO MIBO_SCRIPT [N]}
runner=${2:?}
n=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
tests=$here/../tests
. "$tests/exits/exit_support.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-exits-table.XXXXXX")
. "$tests/window/xvfb.sh"
trap stop_all EXIT
start_xvfb 161 199 "$work/xvfb.log" || { echo "no virtual display" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER=dummy
mkdir "$work/home" "$work/data"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
cp "$tests/../data/score.dat" "$work/data/"
make_recordings "$runner" "$tests/../data/score.dat" "$work/long" 12000 || exit 1

declare -A ok slowest
for cause in esc term diverge; do
  ok[$cause]=0
  slowest[$cause]=0
  for i in $(seq "$n"); do
    if [ "$cause" = diverge ]; then
      length=$((2000 + RANDOM % 10001))
      make_recordings "$runner" "$tests/../data/score.dat" "$work/r$i" "$length" || exit 1
      replay_once "$mibo" "$work/r$i/diverged.rec" diverge 0 "$work/err" "$length"
      at=$length expected=2
    else
      at=$((300 + RANDOM % 10500))
      replay_once "$mibo" "$work/long/beep.rec" "$cause" "$at" "$work/err" 12000
      expected=0
    fi
    echo "$cause at $at ms: status ${status:-(still running)} after $latency_ms ms"
    if [ "$status" = "$expected" ] && [ "$latency_ms" -le 1000 ]; then ok[$cause]=$((ok[$cause] + 1)); fi
    [ "$latency_ms" -gt "${slowest[$cause]}" ] && slowest[$cause]=$latency_ms
  done
done
echo
echo "| cause | runs | ended within 1 s with its status | slowest |"
echo "|---|---|---|---|"
for cause in esc term diverge; do
  echo "| $cause | $n | ${ok[$cause]} | ${slowest[$cause]} ms |"
done
