#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recorder's memory over HOURS hours (10 unless told) of a headless
# game left on its start screen, side by side in one run: mibo-script
# recording the game, the same without a recording (the baseline), and, if
# given, another mibo-script recording it (an older build, say). Each run's
# resident memory is read as each hour of its virtual clock is reached
# (the run's dump of that hour appearing), and its peak at the end.
#
#   tools/recording_memory_bench.sh MIBO_SCRIPT SCORE_DAT [HOURS [OTHER_MIBO_SCRIPT]]
set -u
runner=${1:?usage: recording_memory_bench.sh MIBO_SCRIPT SCORE_DAT [HOURS [OTHER_MIBO_SCRIPT]]}
table=${2:?}
hours=${3:-10}
other=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-recmem.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

for h in $(seq "$hours"); do
  echo "wait 3600000"
  echo "dump hour$h.json"
done >"$work/script.txt"
echo "wait 1000" >>"$work/script.txt"

names=(recorded baseline)
cmds=("$runner --record $work/recorded/game.rec" "$runner")
if [ -n "$other" ]; then
  names+=(other)
  cmds+=("$other --record $work/other/game.rec")
fi
for i in "${!names[@]}"; do
  d=$work/${names[$i]}
  mkdir -p "$d"
  cp "$table" "$d/score.dat"
  # shellcheck disable=SC2086
  (cd "$d" && exec ${cmds[$i]} --dir "$d" "$work/script.txt" >"$d/out" 2>&1) &
  pids[$i]=$!
done

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }
hwm() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }
declare -A seen peak size
running=${#names[@]}
while [ "$running" -gt 0 ]; do
  running=0
  for i in "${!names[@]}"; do
    p=${pids[$i]}
    d=$work/${names[$i]}
    if kill -0 "$p" 2>/dev/null; then
      running=$((running + 1))
      peak[$i]=$(hwm "$p")
      for h in $(seq "$hours"); do
        if [ -z "${seen[$i,$h]:-}" ] && [ -e "$d/hour$h.json" ]; then
          seen[$i,$h]=$(rss "$p")
          [ "$i" = 0 ] && size[$h]=$(wc -c <"$d/game.rec")
        fi
      done
    fi
  done
  sleep 0.02
done
for i in "${!names[@]}"; do wait "${pids[$i]}"; done

printf '%-6s' hour
for n in "${names[@]}"; do printf ' %14s' "$n RSS kB"; done
printf ' %16s\n' "recording bytes"
for h in $(seq "$hours"); do
  printf '%-6s' "$h"
  for i in "${!names[@]}"; do printf ' %14s' "${seen[$i,$h]:--}"; done
  printf ' %16s\n' "${size[$h]:--}"
done
printf '%-6s' peak
for i in "${!names[@]}"; do printf ' %14s' "${peak[$i]:--}"; done
echo
for n in recorded other; do
  [ -e "$work/$n/game.rec" ] || continue
  echo "$n: $(wc -c <"$work/$n/game.rec") bytes; its replay: $(cd "$work" && "$runner" --list "$work/$n/game.rec" 2>&1 | wc -l) lines listed"
done
