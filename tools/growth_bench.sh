#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the headless tools' memory grows with their work: mibo-script's
# maximum resident size for scripts of 1k, 10k, 100k and 1M lines (clicks
# on the board's squares, which select, move and beep, 300 ms apart, with
# --sound), and mibo-soak's for 100, 1,000 and 5,000 games, with the soak's
# games per second. A benchmark: it prints figures and checks nothing.
#
#   tools/growth_bench.sh BUILD [BASELINE_BUILD]
#
# BUILD (and BASELINE_BUILD, another build to set beside it, e.g. of an
# older commit) hold mibo-script and mibo-soak. Needs GNU time (/usr/bin/time).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
builds=("$1")
[ $# -ge 2 ] && builds+=("$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-growth.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$src/data/score.dat" "$work/score.dat"
for n in 1000 10000 100000 1000000; do
  python3 - "$n" "$work/s$n.txt" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    f.write("wait 1500\n")
    for k in range(n // 2):
        f.write("click %d %d\nwait 300\n" % (33 * (k % 9) + 304, 33 * (k // 9 % 9) + 100))
PY
done
printf '%-10s %-32s %12s %10s\n' what build "max RSS (KB)" "time (s)"
for n in 1000 10000 100000 1000000; do
  for b in "${builds[@]}"; do
    r=$(cd "$work" && /usr/bin/time -f "%M %e" "$b/mibo-script" --sound "$work/sound.log" "$work/s$n.txt" 2>&1 >/dev/null | tail -1)
    printf '%-10s %-32s %12s %10s\n' "$n lines" "$b" $r
  done
done
printf '\n%-10s %-32s %12s %10s %8s\n' what build "max RSS (KB)" "time (s)" games/s
for g in 100 1000 5000; do
  for b in "${builds[@]}"; do
    mkdir -p "$work/soak"
    r=$(/usr/bin/time -f "%M %e" "$b/mibo-soak" --games "$g" --seed 1 --score "$src/data/score.dat" --dir "$work/soak" 2>&1 >/dev/null | tail -1)
    read -r rss secs <<<"$r"
    printf '%-10s %-32s %12s %10s %8s\n' "$g games" "$b" "$rss" "$secs" "$(python3 -c "print(round($g / $secs))")"
    rm -rf "$work/soak"
  done
done
