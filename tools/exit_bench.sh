#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How soon the window program ends once its window closes, on each way out,
# beside a bare SDL program with a window and a sound device: Q on a quiet
# game (the sound device long closed), Q just after a beep (the device
# open), Q with a name to enter for the Top 10 (and its saves), the window
# manager's close, and SIGTERM. Each line is one run of exit_bench (see
# tools/exit_bench.cpp); the goal is the process's end within 200 ms of the
# window's going.
#
#   tools/exit_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds mibo, exit_bench and exit_bench_bare. Needs Xvfb,
# xwininfo, xdotool and python3. The runs go through two sound drivers:
# SDL's dummy one, and, when pulseaudio is installed, a PulseAudio server of
# the benchmark's own (its null sink, as on a machine without a sound card),
# with its socket in the benchmark's folder.
set -u
build=${1:?usage: exit_bench.sh BUILD_DIR [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
for f in mibo exit_bench exit_bench_bare; do
  [ -x "$build/$f" ] || { echo "no $f in $build" >&2; exit 1; }
done
for tool in Xvfb xwininfo xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-exit-bench.XXXXXX")
. "$here/../tests/window/xvfb.sh"
trap stop_all EXIT
start_xvfb 231 260 "$work/xvfb.log" || { echo "no virtual display could be started" >&2; exit 1; }

# A Top 10 whose tenth score is -1: a game quit at once, with 0, enters it.
python3 - "$work/low.dat" <<'PY'
import sys
body = b"".join(b"%10s%5d" % (b"LOW", -1) for _ in range(10))
open(sys.argv[1], "wb").write(bytes([0xE1, 0xE2, 0xE3]) + bytes((c << 1) & 0xFF for c in body))
PY

mibo_run() {  # WAY SETTLE TABLE
  rm -rf "$work/data"
  mkdir -p "$work/data"
  cp "$3" "$work/data/score.dat"
  (cd "$work" && env HOME="$work" XDG_CONFIG_HOME="$work/config" \
    "$build/exit_bench" MIBO "$1" "$2" -- "$build/mibo" --data-dir "$work/data" --scale 1) |
    sed 's/^/mibo: /'
}
bare_run() {  # WAY SETTLE
  "$build/exit_bench" BARE "$1" "$2" -- "$build/exit_bench_bare" | sed 's/^/bare: /'
}
table=$here/../data/score.dat
# Each way out, the sound device open (a beep 700 ms before) but for the
# first, whose device closed after its 2 s of silence.
ways() {
  for n in $(seq "$runs"); do
    echo "== run $n"
    mibo_run q 3000 "$table"
    bare_run q 3000
    mibo_run q beep:700 "$table"
    bare_run q beep:700
    mibo_run q-name beep:700 "$work/low.dat"
    mibo_run close beep:700 "$table"
    bare_run close beep:700
    mibo_run term beep:700 "$table"
    bare_run term beep:700
  done
}
echo "=== sound driver: dummy"
SDL_AUDIODRIVER=dummy ways
pulse_pid=
if command -v pulseaudio >/dev/null; then
  mkdir -p "$work/pulse"
  XDG_RUNTIME_DIR="$work/pulse" HOME="$work/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    -L module-null-sink -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  trap '[ -n "$pulse_pid" ] && kill "$pulse_pid"; stop_all' EXIT
  for _ in $(seq 50); do [ -S "$work/pulse/pulse/native" ] && break; sleep 0.1; done
  if [ -S "$work/pulse/pulse/native" ]; then
    echo "=== sound driver: pulseaudio (null sink)"
    XDG_RUNTIME_DIR="$work/pulse" PULSE_SERVER="unix:$work/pulse/pulse/native" SDL_AUDIODRIVER=pulseaudio ways
  else
    echo "(no PulseAudio server could be started: $(cat "$work/pulse.log"))"
  fi
fi
