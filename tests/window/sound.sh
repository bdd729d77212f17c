#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's speaker heard through SDL's disk driver: every tone lasts
# what the game waited, to the sample, wherever the device's buffers fall,
# and the device is let go between tones. With the sound on as the game
# starts, Help opened with H and closed with C (25 rising and 25 falling
# tones of 20 ms, one after the other with no silence between), a click on
# a vacant square refused (1000 Hz for 50 ms), then a figure selected: its
# blink ticks once a second (40 Hz for 10 ms), and between two ticks no
# audio device is open. At SIGTERM the program ends at once.
#
#   tests/window/sound.sh MIBO_BINARY OUTDIR [disk|pulseaudio]
#
# The disk driver writes each opening of the device to its file afresh: the
# file is a pipe whose reader (tools/tone_capture.py) keeps them all. With
# pulseaudio the game plays to a PulseAudio server of the test's own, with
# a null sink, and the capture is that sink's monitor (parec), as the
# server mixed it. The lengths the game waited come from the speaker's own
# account of its changes (MIBO_SPEAKER_TRACE). Needs Xvfb, xdotool, xwd,
# xwininfo and convert, like run.sh, and pulseaudio and parec for the
# server.
set -u

mibo=${1:?usage: sound.sh MIBO_BINARY OUTDIR [disk|pulseaudio]}
out=${2:?usage: sound.sh MIBO_BINARY OUTDIR [disk|pulseaudio]}
driver=${3:-disk}
here=$(cd "$(dirname "$0")" && pwd)
capture="$here/../../tools/tone_capture.py"
case $mibo in /*) ;; *) mibo="$PWD/$mibo" ;; esac
mkdir -p "$out"
out=$(cd "$out" && pwd)

die() { echo "FAIL: $*" >&2; exit 1; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
tools=(Xvfb xdotool xwd xwininfo convert python3)
case $driver in
  disk) ;;
  pulseaudio) tools+=(pulseaudio parec pactl) ;;
  *) die "no driver $driver: disk or pulseaudio" ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done
[ -x "$mibo" ] || die "no program at $mibo"

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-sound.XXXXXX")
. "$here/xvfb.sh"
reader_pid= pulse_pid=
stop_test() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
  # The game first, while its display is still there to end on.
  if [ -n "$mibo_pid" ]; then
    kill "$mibo_pid" 2>/dev/null
    await_end 50
    [ -n "$status" ] || kill -9 "$mibo_pid" 2>/dev/null
  fi
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  stop_all
}
trap stop_test EXIT
start_xvfb 91 160 "$work/xvfb.log" || die "no virtual display could be started: $(cat "$work/xvfb.log")"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$work/home" "$work/run"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
cp "$here/../../data/score.dat" "$work/run/score.dat"

: >"$out/audio.raw"
if [ "$driver" = disk ]; then
  python3 "$capture" record "$work/audio.fifo" "$out/audio.raw" &
  reader_pid=$!
  for _ in $(seq 50); do [ -p "$work/audio.fifo" ] && break; sleep 0.1; done
  [ -p "$work/audio.fifo" ] || die "the capture's pipe was not made"
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.fifo"
else
  mkdir -p "$work/pulse/home" "$work/pulse/run"
  HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/run" PULSE_RUNTIME_PATH="$work/pulse/run" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-null-sink sink_name=capture" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" >"$work/pulse/log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse/native" SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 50); do [ -S "$work/pulse/native" ] && break; sleep 0.1; done
  [ -S "$work/pulse/native" ] || die "the sound server did not start: $(cat "$work/pulse/log")"
  parec -d capture.monitor --format=s16le --rate=48000 --channels=1 --raw >"$out/audio.raw" &
  reader_pid=$!
  for _ in $(seq 50); do [ -n "$(pactl list short source-outputs 2>/dev/null)" ] && break; sleep 0.1; done
  [ -n "$(pactl list short source-outputs 2>/dev/null)" ] || die "the capture did not connect to the server"
fi

(cd "$work/run" && MIBO_SPEAKER_TRACE=1 \
  exec "$mibo" --data-dir "$work/run" </dev/null >"$work/stdout" 2>"$work/stderr") &
mibo_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$mibo_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || die "no window named MIBO appeared; stderr: $(cat "$work/stderr")"
window_geometry "$window" || exit 1
ox=$(((ww - 640 * scale) / 2))
oy=$(((wh - 480 * scale) / 2))

# The bytes of game box (l, t, r, b) on the screen now.
region() {
  local l=$((wx + ox + $1 * scale)) t=$((wy + oy + $2 * scale))
  local w=$((($3 - $1 + 1) * scale)) h=$((($4 - $2 + 1) * scale))
  xwd -root -silent | convert xwd:- -crop "${w}x$h+$l+$t" -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'
}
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
differs() { [ "$(region "$@")" != "$before" ]; }

# The time of day (85..154 x 127..144) ticking over twice: the game is
# idle in its main screen.
before=$(region 85 127 154 144)
await 50 differs 85 127 154 144 || die "the clock did not tick"
before=$(region 85 127 154 144)
await 20 differs 85 127 154 144 || die "the clock did not tick"
xdotool windowfocus --sync "$window" 2>/dev/null
# The pointer out of the way, over the face left of the buttons.
xdotool mousemove $((wx + ox + 10 * scale)) $((wy + oy + 470 * scale))

# The tones expected, in order.
tones=()
for i in $(seq 0 24); do tones+=("$((1000 + 20 * i)):20"); done
for i in $(seq 0 24); do tones+=("$((1600 - 20 * i)):20"); done
heard() { python3 "$capture" measure "$out/audio.raw" "$@" >/dev/null; }

# Help opens over the board (its squares 290..580 x 90..370) and closes again.
board=$(region 290 90 580 370)
before=$board
xdotool key --clearmodifiers h
await 50 differs 290 90 580 370 || die "H did not open Help"
xdotool key --clearmodifiers c
same_board() { [ "$(region 290 90 580 370)" = "$board" ]; }
await 50 same_board || die "C did not close Help"

# A vacant square, refused, and a figure that may move, as the board shows.
read -r vacant figure < <(python3 - "$here" "$window" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import play_moves
b = play_moves.Window(sys.argv[2]).board()
vacant = next(s for s, c in sorted(b.items()) if c == play_moves.EMPTY)
figure = next(s for s, c in sorted(b.items())
              if c != play_moves.EMPTY and c not in play_moves.IMMOVABLE and play_moves.reachable(b, s))
print("%d,%d %d,%d" % (vacant + figure))
EOF
)
[ -n "${figure:-}" ] || die "no vacant square and movable figure found on the board"
python3 "$here/play_moves.py" "$window" click $((33 * ${vacant%,*} + 304)) $((33 * ${vacant#*,} + 100))
tones+=("1000:50")
col=${figure%,*} row=${figure#*,}
python3 "$here/play_moves.py" "$window" click $((33 * col + 304)) $((33 * row + 100))
tones+=("40:10" "40:10" "40:10")
# Selected, the figure's eyes open and shut each second with a tick.
eyes() { region $((33 * col + 295)) $((33 * row + 94)) $((33 * col + 315)) $((33 * row + 104)); }
before=$(eyes)
for _ in 1 2 3; do
  await 30 eval '[ "$(eyes)" != "$before" ]' || die "the selected figure did not blink"
  before=$(eyes)
done
# The last tick reaches the capture after the speaker's delay.
await 20 heard "${tones[@]}" || true

# The game's waits in the window last their lengths and a little more (on
# a busy machine a few milliseconds more): each tone heard must last what
# the game waited, to the sample, as its speaker's changes with their
# times on stderr tell.
mapfile -t waited < <(awk '$1 == "speaker" { if (on != "") print hz ":" ($4 - on) / 1000; on = ""
                                             if ($2 > 0) { hz = $2; on = $4 } }' "$work/stderr")
echo "the tones heard against their lengths:"
python3 "$capture" measure "$out/audio.raw" "${tones[@]}" | tee "$out/tones.txt"
[ "${PIPESTATUS[0]}" = 0 ] || fail "the tones heard are not the game's (above)"
if [ "${#waited[@]}" -lt "${#tones[@]}" ]; then
  fail "the speaker told of ${#waited[@]} tones, not ${#tones[@]}"
else
  hz_of() { printf '%s\n' "${@%%:*}"; }
  [ "$(hz_of "${waited[@]:0:${#tones[@]}}")" = "$(hz_of "${tones[@]}")" ] ||
    fail "the speaker's tones are not the game's: ${waited[*]}"
  echo "the tones heard against what the game waited:"
  python3 "$capture" measure "$out/audio.raw" --within 0.025 "${waited[@]:0:${#tones[@]}}" | tee "$out/waited.txt"
  case ${PIPESTATUS[0]} in
    0) ;;
    1) fail "a tone is more than a sample longer or shorter than the game waited (above)" ;;
    *) fail "the tones heard are not what the speaker was told (above)" ;;
  esac
fi

# Between two ticks the device is closed: the audio thread SDL runs while
# one is open is gone, and so is libpulse's for the speaker's own stream.
audio_thread() { grep -qs '^SDLAudio\|^threaded-ml' /proc/"$mibo_pid"/task/*/comm; }
await 15 eval '! audio_thread' || fail "an audio device stayed open between the blink's ticks"

# The program ends at once on SIGTERM, its device closed without waiting.
kill "$mibo_pid" 2>/dev/null
await_end 50
[ -n "$status" ] || fail "the program did not end within 5 s of SIGTERM"
[ "$failures" -eq 0 ] || exit 1
echo "window sound test passed"
