#!/usr/bin/env bash
# How much processor time the window program takes while nobody plays:
# starts a virtual display, lets the game settle, then counts its CPU time
# over a stretch of idle play.
#
#   tools/idle_cpu_bench.sh MIBO_BINARY [SECONDS]
#
# Builds nothing. Needs Xvfb and xwininfo; prints "idle CPU: X.X% of one core".
set -u

mibo=${1:?usage: idle_cpu_bench.sh MIBO_BINARY [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
score="$here/../data/score.dat"
case $mibo in /*) ;; *) mibo="$PWD/$mibo" ;; esac
[ -x "$mibo" ] || { echo "no program at $mibo" >&2; exit 1; }
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-bench.XXXXXX")
. "$here/../tests/window/xvfb.sh"
trap stop_all EXIT

start_xvfb 161 230 "$work/xvfb.log" ||
  { echo "no virtual display could be started" >&2; exit 1; }

mkdir "$work/run"
if [ -f "$score" ]; then
  cp "$score" "$work/run/score.dat"
else
  echo "warning: $score is missing; the game will stop at its file error" >&2
fi
(cd "$work/run" && exec "$mibo" </dev/null >"$work/stdout" 2>"$work/stderr") &
mibo_pid=$!

for _ in $(seq 100); do
  xwininfo -name MIBO >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 3   # start-up drawing and the first ticks

ticks() { awk '{print $14 + $15}' "/proc/$mibo_pid/stat"; }
[ -r "/proc/$mibo_pid/stat" ] || { echo "the program ended at start" >&2; exit 1; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s%N)
sleep "$seconds"
[ -r "/proc/$mibo_pid/stat" ] || { echo "the program ended while idle" >&2; exit 1; }
t1=$(ticks)
s1=$(date +%s%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((s1 - s0))" \
  'BEGIN { printf "idle CPU: %.1f%% of one core\n", 100 * (t / hz) / (ns / 1e9) }'
exit 0
