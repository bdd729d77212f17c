#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast mibo-script runs an idle hour on the start screen (a script of
# one line, "wait 3600000"): each build's runs interleaved with the
# baseline's, so both meet the same load, and each build's times, median
# and times real time. A benchmark: it prints figures and checks nothing.
#
#   tools/idle_hour_bench.sh BUILD [BASELINE_BUILD...]
#
# BUILD (and each BASELINE_BUILD, e.g. builds of older commits) hold
# mibo-script; MIBO_RUNS runs of each (default 9). Needs GNU time
# (/usr/bin/time).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
builds=("${@:?usage: idle_hour_bench.sh BUILD [BASELINE_BUILD...]}")
runs=${MIBO_RUNS:-9}
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-idle-hour.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$src/data/score.dat" "$work/score.dat"
echo "wait 3600000" >"$work/idle.txt"
for ((r = 0; r < runs; r++)); do
  for i in "${!builds[@]}"; do
    (cd "$work" && /usr/bin/time -f "%e" -o "$work/t" "${builds[$i]}/mibo-script" idle.txt >/dev/null)
    cat "$work/t" >>"$work/times$i"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
for i in "${!builds[@]}"; do
  sort -n "$work/times$i" | awk -v b="${builds[$i]}" '
    { t[NR] = $1 }
    END {
      m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      s = ""; for (k = 1; k <= NR; k++) s = s " " t[k]
      printf "%s: median %.2f s, %d x real time (runs:%s)\n", b, m, 3600 / m, s
    }'
done
