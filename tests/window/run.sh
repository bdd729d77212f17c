#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window program on a virtual X display: the screen appears scaled in
# its window, the clock ticks every second while the game idles in the
# main screen and in Help, a click reaches the game, a quick tap counts while the game
# polls and is lost during its waits (the input the headless test replays
# too), Alt+H is not H, "q" ends it with status 0, mouse keys walk the
# pointer and click with the pad and Ctrl, closing the window quits
# through the name entry of a qualifying score (a second close keeps the
# name as typed), a beep after a silence still sounds, and with no display at all it says so on the console and
# ends with status 1.
#
#   tests/window/run.sh MIBO_BINARY OUTDIR MIBO_SCRIPT_BINARY
#
# Needs Xvfb (xvfb), xdotool, xwd (x11-apps), xwininfo (x11-utils) and
# convert (imagemagick). The screenshots are left in OUTDIR.
set -u

mibo=${1:?usage: run.sh MIBO_BINARY OUTDIR}
out=${2:?usage: run.sh MIBO_BINARY OUTDIR MIBO_SCRIPT_BINARY}
script_runner=${3:?usage: run.sh MIBO_BINARY OUTDIR MIBO_SCRIPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
score="$here/../../data/score.dat"
case $mibo in /*) ;; *) mibo="$PWD/$mibo" ;; esac
mkdir -p "$out"
out=$(cd "$out" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }

for tool in Xvfb xdotool xwd xwininfo convert od; do
  command -v "$tool" >/dev/null || die "$tool is missing (packages: xvfb xdotool x11-apps x11-utils imagemagick)"
done
[ -x "$mibo" ] || die "no program at $mibo"
[ -x "$script_runner" ] || die "no mibo-script at $script_runner"
[ -f "$score" ] || die "the shipped score table $score is missing"

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-window.XXXXXX")
. "$here/xvfb.sh"
trap stop_all EXIT

# The program starts again and again: a server that reset as each one
# left could refuse the next ("Graphics error").
XVFB_OPTIONS=-noreset start_xvfb 91 160 "$work/xvfb.log" ||
  die "no virtual display could be started: $(cat "$work/xvfb.log")"
# A sanitized build reports the display libraries' own leftovers at exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# The game's files in a folder of the test's own, the player's home as
# well: the program writes nothing outside them.
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME

# Starts the program on data folder $1 (its score.dat ready), with the
# options that follow, and waits for its window: sets mibo_pid and window.
start_mibo() {
  local dir=$1
  shift
  (cd "$dir" && exec "$mibo" --data-dir "$dir" "$@" </dev/null >"$work/stdout" 2>"$work/stderr") &
  mibo_pid=$!
  window=
  wait_until 20 window_or_end
  [ -n "$window" ] || die "no window named MIBO appeared; stderr: $(cat "$work/stderr")"
}
# The program's window has appeared (sets window), or the program ended.
window_or_end() {
  window=
  xwininfo -name MIBO >/dev/null 2>&1 && window=$(xdotool search --name '^MIBO$' | head -1)
  [ -n "$window" ] || ! kill -0 "$mibo_pid" 2>/dev/null
}

# Every start is from a fixed moment (MIBO_START): the headless machine's
# start screen for it, its clock at 1 s, tells when the start-up drawing has
# settled, and the board dealt is known.
moment="1995-03-07 12:00:00"
mkdir "$work/start"
cp "$score" "$work/start/score.dat"
printf 'wait 1500\nshot start.png\n' >"$work/start/script"
(cd "$work/start" && "$script_runner" --start "$moment" script >/dev/null 2>&1) ||
  die "mibo-script could not shoot the start screen"
settled() {  # the window shows the start screen's clock at 1 s, the date and the score
  wait_shows 10 "$window" "$work/start/start.png" 85,95,154,112 85,127,154,144 85,159,154,176 208,112,260,124 ||
    fail "the window did not show the start screen with its clock at 1 s"
}
start_fixed() {  # like start_mibo
  fixed_start "$moment"
  start_mibo "$@"
  unset MIBO_START
}

mkdir "$work/run"
cp "$score" "$work/run/score.dat"
start_fixed "$work/run"

# Where the picture lies: it fills the window by a whole factor, centred.
measure() {
  window_geometry "$window" || exit 1
  ox=$(((ww - 640 * scale) / 2))
  oy=$(((wh - 480 * scale) / 2))
  echo "window $window at $wx,$wy size ${ww}x$wh: picture scaled $scale, at +$ox+$oy"
}

shot() { xwd -root -silent | convert xwd:- "png:$1"; }
rgb_at() { convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'; }
# The colour of game pixel (x, y) in a screenshot, as rrggbb.
pixel() { rgb_at "$1" $((wx + ox + $2 * scale + scale / 2)) $((wy + oy + $3 * scale + scale / 2)); }
# The bytes of a game box (l, t, r, b) in a screenshot.
region() {
  local l=$((wx + ox + $2 * scale)) t=$((wy + oy + $3 * scale))
  local w=$((($4 - $2 + 1) * scale)) h=$((($5 - $3 + 1) * scale))
  convert "$1" -crop "${w}x$h+$l+$t" -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'
}
expect_pixel() {  # shot x y colour what
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5 at ($2, $3) in $(basename "$1"): $got, not $4"
}
grey=aaaaaa
black=000000
# The whole-screen face and the black play panel where the screen map has them.
check_screen() {
  expect_pixel "$1" 5 5 $grey "the light grey face near the top left corner"
  expect_pixel "$1" 20 250 $grey "the light grey face, left"
  expect_pixel "$1" 170 250 $grey "the light grey face between the panels"
  expect_pixel "$1" 400 415 $grey "the light grey face under the play panel"
  expect_pixel "$1" 200 300 $black "the black play panel, left of the maker's name"
  expect_pixel "$1" 598 200 $black "the black play panel, right of the board"
  expect_pixel "$1" 400 395 $black "the black play panel, under the board"
  if [ "$ox" -gt 0 ]; then
    [ "$(rgb_at "$1" "$wx" $((wy + wh / 2)))" = $black ] || fail "the left letterbox border is not black"
    [ "$(rgb_at "$1" $((wx + ox - 1)) $((wy + oy + 250)))" = $black ] || fail "the picture starts left of +$ox"
  fi
  if [ "$oy" -gt 0 ]; then
    [ "$(rgb_at "$1" $((wx + ww / 2)) "$wy")" = $black ] || fail "the top letterbox border is not black"
  fi
}

settled
kill -0 "$mibo_pid" 2>/dev/null || die "the program ended at start; stdout: $(cat "$work/stdout")"
measure
shot "$out/window.png"
check_screen "$out/window.png"

# The window sleeps while the game polls with nothing to do, yet every
# second still reaches the clock: the time of day shown (85..154 x
# 127..144) changes from each shot to the next, 1.1 s apart. $1 names them.
# (Each shot waits for the next change, 1.5 s at the most.)
changed_from() {  # SHOT REGION...: a new shot differs from SHOT in the region
  local was=$1
  shift
  shot "$was.now.png"
  [ "$(region "$was.now.png" "$@")" != "$(region "$was" "$@")" ] && mv "$was.now.png" "$was.next.png"
}
expect_ticks() {
  local n
  shot "$out/$1_tick1.png"
  for n in 2 3; do
    if wait_until 1.5 changed_from "$out/$1_tick$((n - 1)).png" 85 127 154 144; then
      mv "$out/$1_tick$((n - 1)).png.next.png" "$out/$1_tick$n.png"
    else
      fail "$1: the time of day stood still over a second while idle"
      return
    fi
  done
}
size_is() { measure >/dev/null && [ "$ww" = "$1" ] && [ "$wh" = "$2" ]; }
# A larger window letterboxes the picture.
xdotool windowmove "$window" 0 0 windowsize "$window" 900 700
wait_until 5 size_is 900 700
measure
[ "$ww" = 900 ] && [ "$wh" = 700 ] || fail "the window did not take the size 900x700"
shot "$out/resized.png"
check_screen "$out/resized.png"

# A click on Sound reaches the game: the sound indicator changes, and the
# game's own arrow is drawn where the pointer is.
before=$(region "$out/resized.png" 33 306 49 322)
bx=$((ox + 307 * scale + scale / 2))
by=$((oy + 436 * scale + scale / 2))
xdotool mousemove --window "$window" "$bx" "$by" click 1
# The note turned over and the button up again after the command's 500 ms,
# as on the headless machine.
mkdir "$work/sound_click"
cp "$score" "$work/sound_click/score.dat"
printf 'wait 2000\nclick 307 436\nwait 1500\nshot clicked.png\n' >"$work/sound_click/script"
(cd "$work/sound_click" && "$script_runner" --start "$moment" script >/dev/null 2>&1) ||
  fail "mibo-script could not click Sound"
wait_shows 5 "$window" "$work/sound_click/clicked.png" --pointer 307,436 33,306,49,322 262,420,354,452 ||
  fail "the Sound button and its note are not as on the headless machine after a click"
shot "$out/after_sound_click.png"
after=$(region "$out/after_sound_click.png" 33 306 49 322)
[ "$before" != "$after" ] || fail "a click on Sound did not change the sound indicator"
expect_pixel "$out/after_sound_click.png" 308 439 ffffff "the pointer's white inside"
expect_pixel "$out/after_sound_click.png" 307 436 $black "the pointer's black tip"

# Replays a mibo-script file of move, down, up, wait and shot lines with
# xdotool, in one xdotool run from one shot to the next, so that its own
# start-up does not stretch the waits; the shots go to $out.
replay() {
  local chain=() word arg rest
  while read -r word arg rest; do
    case $word in
      '' | '#'*) ;;
      move) chain+=(mousemove --window "$window" $((ox + arg * scale + scale / 2))
                    $((oy + ${rest%% *} * scale + scale / 2))) ;;
      down) chain+=(mousedown 1) ;;
      up) chain+=(mouseup 1) ;;
      wait) chain+=(sleep "$(printf '%d.%03d' $((arg / 1000)) $((arg % 1000)))") ;;
      shot)
        [ ${#chain[@]} -eq 0 ] || xdotool "${chain[@]}"
        chain=()
        shot "$out/$arg" ;;
      *) die "replay: $word is not a line the window test can play" ;;
    esac
  done <"$1"
  [ ${#chain[@]} -eq 0 ] || xdotool "${chain[@]}"
}

# Quick taps on Sound: one while the main loop polls turns the sound over,
# one made during the 500 ms wait of that command is lost, one after it
# turns the sound back.
replay "$here/sound_taps.txt"
note_before=$(region "$out/taps_before.png" 33 306 49 322)
note_after_wait=$(region "$out/taps_after_wait.png" 33 306 49 322)
note_after_poll=$(region "$out/taps_after_poll.png" 33 306 49 322)
[ "$note_after_wait" != "$note_before" ] ||
  fail "Sound was not turned over once by a tap and a tap during its wait"
[ "$note_after_poll" = "$note_before" ] ||
  fail "a quick tap on Sound while the main loop polls did not count"
# The headless machine, given the same input after the same start (the
# settling time and the one click on Sound above), shows the same note at
# every shot.
mkdir "$work/headless"
cp "$score" "$work/headless/score.dat"
{ printf 'wait 2000\nclick 307 436\nwait 1500\n'; cat "$here/sound_taps.txt"; } >"$work/headless/taps.txt"
(cd "$work/headless" && "$script_runner" taps.txt >"$work/headless/log" 2>&1) ||
  fail "mibo-script could not play the taps: $(cat "$work/headless/log")"
for s in taps_before taps_after_wait taps_after_poll; do
  cp "$work/headless/$s.png" "$out/headless_$s.png" 2>/dev/null
  headless=$(convert "$work/headless/$s.png" -crop 17x17+33+306 +repage -sample $((17 * scale))x$((17 * scale)) -depth 8 rgb:- | od -An -tx1 | tr -d ' \n')
  [ "$(region "$out/$s.png" 33 306 49 322)" = "$headless" ] ||
    fail "the note in $s differs between the window and the headless machine"
done

expect_ticks main_screen

# Alt+H is character 0 to the game, which beeps; plain h opens Help.
xdotool windowfocus --sync "$window" 2>/dev/null
shot "$out/keys_before.png"
game_shot "$window" "$out/keys_before_game.png"
xdotool key --clearmodifiers alt+h
# Help would be open by the time the clock has ticked twice.
wait_until 3 changed_from "$out/keys_before.png" 85 127 154 144
shot "$out/alt_h_tick.png"
wait_until 3 changed_from "$out/alt_h_tick.png" 85 127 154 144
shot "$out/after_alt_h.png"
[ "$(region "$out/after_alt_h.png" 286 82 588 384)" = "$(region "$out/keys_before.png" 286 82 588 384)" ] ||
  fail "Alt+H changed the board: it opened Help"
xdotool key --clearmodifiers h
wait_pixel 5 "$window" 410 105 aa0000
shot "$out/after_h.png"
expect_pixel "$out/after_h.png" 410 105 aa0000 "the H of the Help window's title"
expect_pixel "$out/after_h.png" 450 250 aa0000 "the Help text"
expect_pixel "$out/after_h.png" 300 108 ffffff "the Help window's title bar"
expect_ticks help_window
# Cancel's wait and the closing run of tones.
xdotool key --clearmodifiers c
# Closed: the board is back as it was before Help (but for its bottom edge
# line, y = 381, which the new game had painted over and the first window
# closed over the board draws back; see NOT-BUGS.md).
wait_shows 5 "$window" "$out/keys_before_game.png" --pointer 307,436 286,82,588,380 ||
  fail "Cancel did not close Help and give the board back"

# "q" quits; the shipped table is not beaten by a score of 0.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers q
await_end
if [ -z "$status" ]; then
  fail "the program did not end after q"
else
  [ "$status" = 0 ] || fail "the program ended with status $status after q, not 0"
fi
kill "$mibo_pid" 2>/dev/null
mibo_pid=

# Closing the window quits as Quit does: with a table whose tenth score is
# -1, the score of 0 gets a name; a second close during the name entry
# stores the name as typed so far and ends with status 0.
table() {  # the Top 10 file: nine high scores and a tenth of -1
  python3 -c '
import sys
rows = [("player%d" % k, 1000 - k) for k in range(9)] + [("last", -1)]
text = "".join("%10s%5d" % r for r in rows).encode()
sys.stdout.buffer.write(bytes([0xE1, 0xE2, 0xE3]) + bytes((b << 1) & 0xFF for b in text))'
}
entry() {  # the tenth name and score of a Top 10 file
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
text = bytes(b >> 1 for b in data[3:]).decode("latin-1")
print("%s|%s" % (text[135:145].strip(), text[145:150].strip()))' "$1"
}
mkdir "$work/close"
table >"$work/close/score.dat"
[ "$(entry "$work/close/score.dat")" = "last|-1" ] || die "the low table reads $(entry "$work/close/score.dat")"
# The headless machine's picture of the name entry after the same close.
mkdir "$work/close_headless"
table >"$work/close_headless/score.dat"
printf 'wait 2000\nclose\nwait 7000\nshot entry.png\n' >"$work/close_headless/script"
(cd "$work/close_headless" && "$script_runner" --start "$moment" script >/dev/null 2>&1) ||
  fail "mibo-script could not close into the name entry"
start_fixed "$work/close"
settled
"$here/close_window.py" "$window" || fail "the window could not be asked to close"
# The Quit looks down the table for 500 ms a place before the entry opens.
wait_shows 10 "$window" "$work/close_headless/entry.png" 286,82,588,384 ||
  fail "the name entry did not open after the close"
kill -0 "$mibo_pid" 2>/dev/null || fail "a close with a qualifying score ended the game without the name entry"
shot "$out/close_entry.png"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 50 closer
shot "$out/close_typed.png"
"$here/close_window.py" "$window" || fail "the window could not be asked to close a second time"
await_end
if [ -z "$status" ]; then
  fail "the program did not end after the second close"
else
  [ "$status" = 0 ] || fail "the program ended with status $status after closing its window, not 0"
fi
got=$(entry "$work/close/score.dat")
[ "$got" = "closer|0" ] || fail "after closing during the name entry the tenth entry is $got, not closer|0"
kill "$mibo_pid" 2>/dev/null
mibo_pid=

# Mouse keys, on the numeric pad and with Ctrl and the arrows (the keys
# of the headless scenario mouse_keys_game). The window starts from the
# fixed moment, so the board is the one dealt then: the yellow on (2, 8) is
# walked to and moved right to (6, 8). The system's pointer puts the game's
# on square (0, 4)'s middle, (304, 232), and stays there.
mkdir "$work/keys"
cp "$score" "$work/keys/score.dat"
start_fixed "$work/keys" --mouse-keys
settled
grep -qx 'mouse_keys = yes' "$HOME/.config/mibo/mibo.conf" ||
  fail "--mouse-keys was not kept in the config file: $(cat "$HOME/.config/mibo/mibo.conf" 2>&1)"
measure
xdotool windowfocus --sync "$window" 2>/dev/null
# Game point (x, y) for the system's pointer, relative to the window.
point() { echo $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2)); }
# The arrow where the game's pointer stands: its black tip, its white inside.
arrow_at() { wait_pixel 5 "$window" "$1" "$2" $black && wait_pixel 5 "$window" $(($1 + 1)) $(($2 + 3)) ffffff; }
expect_arrow() {  # x y what
  arrow_at "$1" "$2" || fail "the pointer's arrow is not at ($1, $2) $3"
}
to_start() {
  xdotool mousemove --window "$window" $(point 305 232) mousemove --window "$window" $(point 304 232)
  expect_arrow 304 232 "where the system's pointer put it"
}
to_start
shot "$out/keys_start.png"
# Down the board square by square to (0, 8), one step to y 397 below it,
# four steps of 8 pixels to the Sound button; Ctrl+Space clicks it.
note_keys_before=$(region "$out/keys_start.png" 33 306 49 322)
xdotool key --clearmodifiers --delay 40 KP_2 KP_2 KP_2 KP_2 KP_2 ctrl+Down KP_2 KP_2 KP_2
expect_arrow 304 429 "on Sound, walked there by the keys"
shot "$out/keys_at_sound.png"
xdotool key --clearmodifiers ctrl+space
wait_until 5 changed_from "$out/keys_start.png" 33 306 49 322 ||
  fail "Ctrl+Space on Sound did not turn the sound over"
# Shift: one pixel right (once the Sound command's wait is over).
xdotool key --clearmodifiers shift+KP_6
expect_arrow 305 429 "a pixel right after Shift with the pad's 6"

# The yellow on (2, 8): the pad walks to it (3, 3, 2, 2 from (0, 4)), 5
# selects it, four steps right and 5 move it to (6, 8).
to_start
yellow=ffff55
wait_pixel 5 "$window" $((33 * 2 + 298)) $((33 * 8 + 104)) $yellow ||
  fail "no yellow on (2, 8) in the board dealt at the fixed start"
xdotool key --clearmodifiers --delay 40 KP_3 KP_3 KP_2 KP_2
expect_arrow $((33 * 2 + 304)) $((33 * 8 + 100)) "on the figure's middle"
# Keys typed ahead keep their order: the steps wait until the 5 was seen.
xdotool key --clearmodifiers --delay 40 KP_5 KP_6 KP_6 KP_6 KP_6 KP_5
wait_pixel 10 "$window" $((33 * 6 + 298)) $((33 * 8 + 104)) $yellow ||
  fail "the figure moved by the keys is not on its new square (6, 8)"
shot "$out/keys_moved.png"
xdotool key --clearmodifiers q
await_end
[ "$status" = 0 ] || fail "with mouse keys on, q did not end the program with status 0 (${status:-still running})"
kill "$mibo_pid" 2>/dev/null
mibo_pid=

# The next start without the option has them from the config file: the pad
# walks to Sound and its 5 clicks it.
start_fixed "$work/keys"
settled
measure
xdotool windowfocus --sync "$window" 2>/dev/null
to_start
shot "$out/keys_conf_start.png"
xdotool key --clearmodifiers --delay 40 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_5
wait_until 5 changed_from "$out/keys_conf_start.png" 33 306 49 322 ||
  fail "with mouse_keys = yes in the config file the pad's 5 on Sound did not turn the sound over"
xdotool key --clearmodifiers q
await_end
[ "$status" = 0 ] || fail "q did not end the program with status 0 (${status:-still running})"
kill "$mibo_pid" 2>/dev/null
mibo_pid=

# The sound card is let go after a silence and taken again for the next
# tone: through SDL's disk driver (samples written to a file, which each
# opening of the device starts afresh), a beep well after the start-up
# tones is written whole: Alt+H beeps 1000 Hz for 100 ms, 4800 samples.
mkdir "$work/sound"
cp "$score" "$work/sound/score.dat"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound/audio.raw"
start_fixed "$work/sound"
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
settled
# The device is let go 2 s after the start-up tones: the file stops growing.
audio_size=-1
audio_still() {  # the file has not grown over the last 300 ms
  local was=$audio_size
  audio_size=$(stat -c %s "$work/sound/audio.raw" 2>/dev/null || echo 0)
  [ "$audio_size" = "$was" ] && return 0
  sleep 0.3
  return 1
}
wait_until 10 audio_still || fail "the sound device was not let go after the start-up tones"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers alt+h
sounding_samples() {
  python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(d) - 1, 2) if d[i] or d[i + 1]))' "$work/sound/audio.raw" 2>/dev/null
}
beep_written() { sounding=$(sounding_samples); [ "${sounding:-0}" -ge 4000 ]; }
wait_until 5 beep_written
[ "${sounding:-0}" -ge 4000 ] ||
  fail "a beep after a silence was not played: ${sounding:-no} sounding samples, not 4800"
kill "$mibo_pid" 2>/dev/null
wait "$mibo_pid" 2>/dev/null
mibo_pid=

# Without a display: the console message, one key, status 1.
(cd "$work/run" && printf x | env -u DISPLAY -u WAYLAND_DISPLAY "$mibo" --data-dir "$work/run" >"$work/console" 2>"$work/console.err")
status=$?
[ "$status" = 1 ] || fail "without a display the status was $status, not 1"
grep -q "Graphics error: " "$work/console" || fail "no \"Graphics error: \" on the console: $(cat "$work/console")"
grep -q "Press any key to halt:" "$work/console" || fail "no \"Press any key to halt:\" on the console"
cp "$work/console" "$out/console.txt"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; screenshots in $out" >&2
  exit 1
fi
echo "window test passed; screenshots in $out"
