#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How much processor time the window program takes while nobody plays, in
# each of the game's idle polling loops: the main screen, a figure selected
# (its eyes blink once a second) and the Help window open. Starts a virtual
# display, lets the game settle, then counts the CPU time of the whole
# process (every thread: the game's, SDL's, the audio's) over a stretch of
# each loop.
#
#   tools/idle_cpu_bench.sh MIBO_BINARY [SECONDS]
#
# BENCH_SHOTS=DIR keeps a screenshot of each loop there. Builds nothing. Needs Xvfb, xwininfo, xdotool, xwd and convert; prints
# one line a loop, "idle CPU, main screen: X.XX% of one core" and so on.
set -u

mibo=${1:?usage: idle_cpu_bench.sh MIBO_BINARY [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
score="$here/../data/score.dat"
case $mibo in /*) ;; *) mibo="$PWD/$mibo" ;; esac
[ -x "$mibo" ] || { echo "no program at $mibo" >&2; exit 1; }
for tool in Xvfb xwininfo xdotool xwd convert; do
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
window=$(xdotool search --name '^MIBO$' | head -1)
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
xdotool windowmove --sync "$window" 0 0 2>/dev/null
sleep 3   # start-up drawing and the first ticks

# The window's client area at the root's top left corner, unscaled.
field() { xwininfo -id "$window" | sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p"; }
wx=$(field "Absolute upper-left X")
wy=$(field "Absolute upper-left Y")
ww=$(field "Width")
wh=$(field "Height")
scale=$((ww / 640 < wh / 480 ? ww / 640 : wh / 480))
ox=$((wx + (ww - 640 * scale) / 2))
oy=$((wy + (wh - 480 * scale) / 2))

# The processor time of every thread of the program, in nanoseconds, as
# the scheduler counts it (finer than the clock ticks of /proc/PID/stat).
# A thread that ends takes its count with it; the process's clock ticks
# keep it, so a stretch in which threads came or went is counted in those.
cpu_ns() { cat /proc/"$mibo_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
tids() { ls /proc/"$mibo_pid"/task 2>/dev/null | sort | tr '\n' ' '; }
ticks() { awk '{ print $14 + $15 }' "/proc/$mibo_pid/stat"; }
hz=$(getconf CLK_TCK)
measure() {  # what
  [ -r "/proc/$mibo_pid/stat" ] || { echo "the program ended before: $1" >&2; exit 1; }
  local c0 c1 s0 s1 t0 t1 i0 i1 n
  i0=$(tids)
  t0=$(ticks)
  c0=$(cpu_ns)
  s0=$(date +%s%N)
  sleep "$seconds"
  [ -r "/proc/$mibo_pid/stat" ] || { echo "the program ended while idle: $1" >&2; exit 1; }
  c1=$(cpu_ns)
  t1=$(ticks)
  s1=$(date +%s%N)
  i1=$(tids)
  n=$(echo $i1 | wc -w)
  if [ "$i0" = "$i1" ]; then
    awk -v what="$1" -v c="$((c1 - c0))" -v ns="$((s1 - s0))" -v n="$n" \
      'BEGIN { printf "idle CPU, %s: %.2f%% of one core (%d threads)\n", what, 100 * c / ns, n }'
  else
    awk -v what="$1" -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((s1 - s0))" -v n="$n" \
      'BEGIN { printf "idle CPU, %s: %.2f%% of one core (threads came and went, %d at the end; counted in clock ticks)\n", what, 100 * (t / hz) / (ns / 1e9), n }'
  fi
}
click() {  # game x y
  xdotool mousemove $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2)) click 1
}

# The pointer rests off the buttons, on the face left of the board.
xdotool mousemove $((ox + 20 * scale)) $((oy + 250 * scale))
sleep 1
measure "main screen"

# A figure: the first square of the board whose middle is not the grey of
# an empty square.
xwd -root -silent | convert xwd:- "$work/board.png"
figure=
for j in 0 1 2 3 4 5 6 7 8; do
  for i in 0 1 2 3 4 5 6 7 8; do
    x=$((288 + 33 * i + 16)) y=$((84 + 33 * j + 16))
    rgb=$(convert "$work/board.png" -crop "1x1+$((ox + x * scale))+$((oy + y * scale))" -depth 8 rgb:- |
          od -An -tx1 | tr -d ' \n')
    if [ "$rgb" != aaaaaa ]; then figure="$x $y"; break 2; fi
  done
done
[ -n "$figure" ] || { echo "no figure found on the board" >&2; exit 1; }
click $figure
sleep 1.5
[ -n "${BENCH_SHOTS:-}" ] && xwd -root -silent | convert xwd:- "$BENCH_SHOTS/selected.png"
measure "a figure selected"
click $figure   # let it go
sleep 1.5

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers h
sleep 2
[ -n "${BENCH_SHOTS:-}" ] && xwd -root -silent | convert xwd:- "$BENCH_SHOTS/help.png"
measure "the Help window"
exit 0
