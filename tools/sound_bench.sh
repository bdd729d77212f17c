#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's speaker: how close each tone comes to its length, and what
# the sound costs while the game idles.
#
#   tools/sound_bench.sh BUILD_DIR [SECONDS] [tones|idle]
#
# BUILD_DIR holds mibo, mibo-script and sdl_open_device. Needs Xvfb,
# xdotool, xwd, xwininfo, convert, python3 and, for the sound server's
# lines, pulseaudio (its own daemon is started, with a null sink, on a
# socket of the bench's own). Builds nothing; prints:
#
# - The tones of a scripted game: a game played on the headless machine
#   and recorded (the trace's clicks, the blink's ticks, refused clicks'
#   beeps, a run's flashing, Help's and About's opening and closing runs,
#   a key's beep in them), replayed in the window with SDL's disk driver
#   writing into a pipe (tools/tone_capture.py keeps every opening of the
#   device), and each tone heard measured against its length in the
#   headless machine's sound log: for each kind of tone, how many, their
#   length and the worst error.
# - The processor time and wakeups (tools/idle_probe.py) over SECONDS (20
#   unless told) of the game idle with a figure selected, the sound on,
#   with SDL's dummy driver and through the sound server (the server's
#   own as well), and in the name entry, each beside the same stretch of a
#   bare SDL program that keeps a device open (sdl_open_device).
set -u

build=${1:?usage: sound_bench.sh BUILD_DIR [SECONDS] [tones|idle]}
seconds=${2:-20}
parts=${3:-tones idle}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
mibo=$build/mibo
runner=$build/mibo-script
bare=$build/sdl_open_device
for f in "$mibo" "$runner" "$bare"; do
  [ -x "$f" ] || { echo "no $(basename "$f") in $build" >&2; exit 1; }
done
for tool in Xvfb xdotool xwd xwininfo convert python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
scenarios="$here/../tests/scenarios"

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-sound-bench.XXXXXX")
. "$here/../tests/window/xvfb.sh"
reader_pid= pulse_pid= bare_pid=
stop_bench() {
  for p in $reader_pid $bare_pid $pulse_pid; do kill "$p" 2>/dev/null; done
  stop_all
}
trap stop_bench EXIT
start_xvfb 161 230 "$work/xvfb.log" || { echo "no virtual display could be started" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME

# Waits up to $1 tenths of a second for the command that follows to succeed.
await() {
  local n=$1
  shift
  for _ in $(seq "$n"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
ended() { ! kill -0 "$mibo_pid" 2>/dev/null; }

# ---- the tones of a scripted game ----
tones_part() {

# The short game up to its first run of five and one move more, then Help
# and About opened and closed, a key beeping in About, a key beeping in
# the main screen.
mkdir "$work/head"
cp "$scenarios/play_game/files/score.dat" "$work/head/"
{
  grep -v '^ *\(shot\|dump\)' "$scenarios/common/short_game.txt"
  grep -v '^ *\(shot\|dump\)' "$scenarios/play_game/script"
  printf 'key h\nwait 1200\nkey c\nwait 1500\nkey a\nwait 1200\nkey x\nwait 300\nclick 437 339\nwait 1500\nkey z\nwait 500\n'
} >"$work/input.txt"
(cd "$work/head" && "$runner" --dir "$work/head" --sound "$work/sound.log" --record "$work/game.rec" \
  "$work/input.txt" >/dev/null 2>&1) || { echo "the headless game failed" >&2; exit 1; }
# The tones as the headless machine played them: HZ:MS each.
mapfile -t tones < <(awk '$2 == "sound" { t = $1; hz = $3 } $2 == "nosound" && t != "" { print hz ":" $1 - t; t = "" }' \
  "$work/sound.log")

python3 "$here/tone_capture.py" record "$work/audio.fifo" "$work/audio.raw" &
reader_pid=$!
await 50 test -p "$work/audio.fifo" || { echo "the capture's pipe was not made" >&2; exit 1; }
mkdir "$work/replay"
cp "$scenarios/play_game/files/score.dat" "$work/replay/"
(cd "$work/replay" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.fifo" MIBO_SPEAKER_TRACE=1 \
  exec "$mibo" --data-dir "$work/replay" --replay "$work/game.rec" </dev/null >/dev/null 2>"$work/replay.err") &
mibo_pid=$!
await 900 ended || { echo "the replay in the window did not end" >&2; exit 1; }
wait "$mibo_pid" 2>/dev/null
mibo_pid=
# What the game waited in the window: its speaker's changes with their
# times, HZ:MS each tone.
mapfile -t waited < <(awk '$1 == "speaker" { if (on != "") print hz ":" ($4 - on) / 1000; on = ""
                                             if ($2 > 0) { hz = $2; on = $4 } }' "$work/replay.err")
python3 "$here/tone_capture.py" measure "$work/audio.raw" "${tones[@]}" >"$work/tones.txt" &&
  python3 "$here/tone_capture.py" measure "$work/audio.raw" "${waited[@]}" >"$work/waited.txt"
status=$?
if [ "$status" -ne 0 ] || [ "${#waited[@]}" -ne "${#tones[@]}" ]; then
  cat "$work/tones.txt" "$work/waited.txt" 2>/dev/null
  echo "the tones heard in the window are not the headless machine's" >&2
  exit 1
fi
echo "Tones of a scripted game (${#tones[@]}), replayed in the window, heard through SDL's disk driver;"
echo "each one's error against its length, and against what the game waited in the window:"
paste -d' ' "$work/tones.txt" "$work/waited.txt" | awk '
  NF == 8 {
    hz = $1; ms = $2; err = $4 < 0 ? -$4 : $4; werr = $8 < 0 ? -$8 : $8
    if (hz == 30) k = "trace click"
    else if (hz == 40) k = "blink tick"
    else if (ms == 40) k = "flash step"
    else if (ms == 20) k = "window run step"
    else if (ms == 50) k = "refused click beep"
    else if (ms == 100) k = "beep"
    else k = "other (" hz " Hz)"
    key = k " " ms
    if (!(key in n)) order[++kinds] = key
    n[key]++; name[key] = k; len[key] = ms
    if (err > worst[key]) worst[key] = err
    if (werr > wworst[key]) wworst[key] = werr
    if (err > all) all = err
    if (werr > wall) wall = werr
    if (err > 0.1) over++
    total++
  }
  END {
    printf "  %-20s %6s %10s %14s %18s\n", "tone", "count", "length", "worst error", "against the wait"
    for (i = 1; i <= kinds; i++) {
      key = order[i]
      printf "  %-20s %6d %7g ms %11.3f ms %15.3f ms\n", name[key], n[key], len[key], worst[key], wworst[key]
    }
    printf "  worst over all tones: %.3f ms against the length (goal: 0.1 ms; %d of %d tones more than 0.1 ms off),\n", all, over, total
    printf "  %.3f ms against the wait (a sample: 0.021 ms)\n", wall
  }'
kill "$reader_pid" 2>/dev/null
reader_pid=
}

# ---- idle ----
idle_part() {

# Starts the program on data folder $1, waits for its window and for the
# start-up tones to end: sets mibo_pid, window, and ox, oy, scale (where
# game pixels lie on the screen).
start_game() {
  local dir=$1
  (cd "$dir" && exec "$mibo" --data-dir "$dir" </dev/null >/dev/null 2>"$dir/stderr") &
  mibo_pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window appeared: $(cat "$dir/stderr")" >&2; exit 1; }
  xdotool windowmove --sync "$window" 0 0 2>/dev/null
  window_geometry "$window" || exit 1
  ox=$((wx + (ww - 640 * scale) / 2))
  oy=$((wy + (wh - 480 * scale) / 2))
  xdotool mousemove $((ox + 20 * scale)) $((oy + 250 * scale))
  sleep 3
}
stop_game() {
  # A second request ends the name entry.
  kill "$mibo_pid" 2>/dev/null
  await 50 ended || { kill "$mibo_pid" 2>/dev/null; await 50 ended; } || kill -9 "$mibo_pid" 2>/dev/null
  wait "$mibo_pid" 2>/dev/null
  mibo_pid=
}
click() { xdotool mousemove $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2)) click 1; }
select_figure() {
  xwd -root -silent | convert xwd:- "$work/board.png"
  local i j x y rgb
  for j in 0 1 2 3 4 5 6 7 8; do
    for i in 0 1 2 3 4 5 6 7 8; do
      x=$((288 + 33 * i + 16)) y=$((84 + 33 * j + 16))
      rgb=$(convert "$work/board.png" -crop "1x1+$((ox + x * scale))+$((oy + y * scale))" -depth 8 rgb:- |
            od -An -tx1 | tr -d ' \n')
      if [ "$rgb" != aaaaaa ]; then click "$x" "$y"; sleep 1.5; return 0; fi
    done
  done
  echo "no figure found on the board" >&2
  exit 1
}
# The bare program beside: started, settled, measured with the game.
start_bare() {
  "$bare" 2>"$work/bare.err" &
  bare_pid=$!
  sleep 1
  kill -0 "$bare_pid" 2>/dev/null || { echo "the bare SDL program failed: $(cat "$work/bare.err")" >&2; exit 1; }
}
stop_bare() {
  kill "$bare_pid" 2>/dev/null
  wait "$bare_pid" 2>/dev/null
  bare_pid=
}
probe() { python3 "$here/idle_probe.py" "$seconds" "$@" | sed 's/^/  /'; }

echo
echo "Idle with a figure selected, the sound on, SDL's dummy driver (goal: the game 0.3% of a core):"
mkdir "$work/dummy"
cp "$scenarios/play_game/files/score.dat" "$work/dummy/"
export SDL_AUDIODRIVER=dummy
start_game "$work/dummy"
select_figure
start_bare
probe "game=$mibo_pid" "bare SDL program, device open=$bare_pid"
stop_bare
stop_game

echo
echo "The name entry, SDL's dummy driver (goals: 0.3% of a core, 10 wakeups a second):"
# A table whose tenth score is -1: Quit with a score of 0 asks for a name.
mkdir "$work/entry"
python3 -c '
import sys
rows = [("player%d" % k, 1000 - k) for k in range(9)] + [("last", -1)]
text = "".join("%10s%5d" % r for r in rows).encode()
sys.stdout.buffer.write(bytes([0xE1, 0xE2, 0xE3]) + bytes((b << 1) & 0xFF for b in text))' >"$work/entry/score.dat"
start_game "$work/entry"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers q
# Quit looks down the table for 500 ms a place before the entry opens.
sleep 6
start_bare
probe "game=$mibo_pid" "bare SDL program, device open=$bare_pid"
stop_bare
stop_game
unset SDL_AUDIODRIVER

if command -v pulseaudio >/dev/null; then
  echo
  echo "Idle with a figure selected, the sound on, through PulseAudio with a null sink (goals: the game 0.3%, the server 0.5%):"
  mkdir -p "$work/pulse/home" "$work/pulse/run"
  HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/run" PULSE_RUNTIME_PATH="$work/pulse/run" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L module-null-sink -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    >"$work/pulse/log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse/native" SDL_AUDIODRIVER=pulseaudio
  await 50 test -S "$work/pulse/native" || { echo "the sound server did not start: $(cat "$work/pulse/log")" >&2; exit 1; }
  sleep 2
  mkdir "$work/server"
  cp "$scenarios/play_game/files/score.dat" "$work/server/"
  echo "  the server alone:"
  probe "sound server=$pulse_pid"
  start_game "$work/server"
  select_figure
  echo "  the game:"
  probe "game=$mibo_pid" "sound server=$pulse_pid"
  stop_game
  sleep 1
  start_bare
  echo "  the bare SDL program, device open:"
  probe "bare SDL program=$bare_pid" "sound server=$pulse_pid"
  stop_bare
  unset PULSE_SERVER SDL_AUDIODRIVER
else
  echo "pulseaudio is missing: no sound server lines" >&2
fi
}

for part in $parts; do
  case $part in
    tones) tones_part ;;
    idle) idle_part ;;
    *) echo "no part $part: tones or idle" >&2; exit 64 ;;
  esac
done
