#!/usr/bin/env bash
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

start_xvfb 91 160 "$work/xvfb.log" ||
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
  local info=
  for _ in $(seq 100); do
    info=$(xwininfo -name MIBO 2>/dev/null) && break
    info=
    kill -0 "$mibo_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$info" ] || die "no window named MIBO appeared; stderr: $(cat "$work/stderr")"
  window=$(xdotool search --name '^MIBO$' | head -1)
}

mkdir "$work/run"
cp "$score" "$work/run/score.dat"
start_mibo "$work/run"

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

# The start-up drawing has settled once the clock has ticked.
sleep 2
kill -0 "$mibo_pid" 2>/dev/null || die "the program ended at start; stdout: $(cat "$work/stdout")"
measure
shot "$out/window.png"
check_screen "$out/window.png"

# The window sleeps while the game polls with nothing to do, yet every
# second still reaches the clock: the time of day shown (85..154 x
# 127..144) changes from each shot to the next, 1.1 s apart. $1 names them.
expect_ticks() {
  local a b c
  shot "$out/$1_tick1.png"
  sleep 1.1
  shot "$out/$1_tick2.png"
  sleep 1.1
  shot "$out/$1_tick3.png"
  a=$(region "$out/$1_tick1.png" 85 127 154 144)
  b=$(region "$out/$1_tick2.png" 85 127 154 144)
  c=$(region "$out/$1_tick3.png" 85 127 154 144)
  [ "$a" != "$b" ] && [ "$b" != "$c" ] || fail "$1: the time of day stood still over a second while idle"
}
# A larger window letterboxes the picture.
xdotool windowmove "$window" 0 0 windowsize "$window" 900 700
sleep 1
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
sleep 1.5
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
xdotool key --clearmodifiers alt+h
sleep 1.5
shot "$out/after_alt_h.png"
[ "$(region "$out/after_alt_h.png" 286 82 588 384)" = "$(region "$out/keys_before.png" 286 82 588 384)" ] ||
  fail "Alt+H changed the board: it opened Help"
xdotool key --clearmodifiers h
sleep 1.5
shot "$out/after_h.png"
expect_pixel "$out/after_h.png" 410 105 aa0000 "the H of the Help window's title"
expect_pixel "$out/after_h.png" 450 250 aa0000 "the Help text"
expect_pixel "$out/after_h.png" 300 108 ffffff "the Help window's title bar"
expect_ticks help_window
# Cancel's wait and the closing run of tones.
xdotool key --clearmodifiers c
sleep 2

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
start_mibo "$work/close"
sleep 2
"$here/close_window.py" "$window" || fail "the window could not be asked to close"
# The Quit looks down the table for 500 ms a place before the entry opens.
sleep 6.5
kill -0 "$mibo_pid" 2>/dev/null || fail "a close with a qualifying score ended the game without the name entry"
shot "$out/close_entry.png"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 50 closer
sleep 0.5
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
# of the headless scenario mouse_keys_game). The deal is the real time's,
# so the test finds a figure to move in the picture. The system's pointer
# puts the game's on square (0, 4)'s middle, (304, 232), and stays there.
mkdir "$work/keys"
cp "$score" "$work/keys/score.dat"
start_mibo "$work/keys" --mouse-keys
sleep 2
grep -qx 'mouse_keys = yes' "$HOME/.config/mibo/mibo.conf" ||
  fail "--mouse-keys was not kept in the config file: $(cat "$HOME/.config/mibo/mibo.conf" 2>&1)"
measure
xdotool windowfocus --sync "$window" 2>/dev/null
# Game point (x, y) for the system's pointer, relative to the window.
point() { echo $((ox + $1 * scale + scale / 2)) $((oy + $2 * scale + scale / 2)); }
to_start() {
  xdotool mousemove --window "$window" $(point 305 232) mousemove --window "$window" $(point 304 232)
  sleep 0.3
}
to_start
shot "$out/keys_start.png"
# The arrow where the game's pointer stands: its black tip, its white inside.
expect_arrow() {  # shot x y what
  expect_pixel "$1" "$2" "$3" $black "the pointer's black tip $4"
  expect_pixel "$1" $(($2 + 1)) $(($3 + 3)) ffffff "the pointer's white inside $4"
}
# Down the board square by square to (0, 8), one step to y 397 below it,
# four steps of 8 pixels to the Sound button; Ctrl+Space clicks it.
note_keys_before=$(region "$out/keys_start.png" 33 306 49 322)
xdotool key --clearmodifiers --delay 40 KP_2 KP_2 KP_2 KP_2 KP_2 ctrl+Down KP_2 KP_2 KP_2
sleep 0.5
shot "$out/keys_at_sound.png"
expect_arrow "$out/keys_at_sound.png" 304 429 "on Sound, walked there by the keys"
xdotool key --clearmodifiers ctrl+space
sleep 1.5
shot "$out/keys_sound.png"
[ "$(region "$out/keys_sound.png" 33 306 49 322)" != "$note_keys_before" ] ||
  fail "Ctrl+Space on Sound did not turn the sound over"
# Shift: one pixel right.
xdotool key --clearmodifiers shift+KP_6
sleep 0.5
shot "$out/keys_shift.png"
expect_arrow "$out/keys_shift.png" 305 429 "a pixel right after Shift with the pad's 6"

# A figure with a vacant square beside it: the pad walks to it, 5 selects
# it, a step and 5 move it there.
to_start
shot "$out/keys_board.png"
found=
for j in 0 1 2 3 4 5 6 7 8; do
  for i in 0 1 2 3 4 5 6 7 8; do
    # Left of the middle, where the game's arrow never covers the face.
    c=$(pixel "$out/keys_board.png" $((33 * i + 298)) $((33 * j + 104)))
    case $c in $grey|$black) continue ;; esac
    for d in "1 0 KP_6" "-1 0 KP_4" "0 1 KP_2" "0 -1 KP_8"; do
      read -r di dj key <<<"$d"
      ti=$((i + di)) tj=$((j + dj))
      [ $ti -ge 0 ] && [ $ti -le 8 ] && [ $tj -ge 0 ] && [ $tj -le 8 ] || continue
      [ "$(pixel "$out/keys_board.png" $((33 * ti + 298)) $((33 * tj + 104)))" = $grey ] || continue
      found="$i $j $ti $tj $key $c"
      break 3
    done
  done
done
if [ -z "$found" ]; then
  fail "no figure with a vacant square beside it on the board dealt"
else
  read -r i j ti tj step colour <<<"$found"
  echo "mouse keys move the figure on ($i, $j), colour $colour, to ($ti, $tj)"
  walk=()
  x=0 y=4
  while [ $x != "$i" ] || [ $y != "$j" ]; do
    k=
    if [ $x -lt "$i" ] && [ $y -lt "$j" ]; then k=KP_3; x=$((x + 1)); y=$((y + 1))
    elif [ $x -lt "$i" ] && [ $y -gt "$j" ]; then k=KP_9; x=$((x + 1)); y=$((y - 1))
    elif [ $x -lt "$i" ]; then k=ctrl+Right; x=$((x + 1))
    elif [ $y -lt "$j" ]; then k=KP_2; y=$((y + 1))
    else k=ctrl+Up; y=$((y - 1)); fi
    walk+=("$k")
  done
  [ ${#walk[@]} -eq 0 ] || xdotool key --clearmodifiers --delay 40 "${walk[@]}"
  sleep 0.3
  shot "$out/keys_on_figure.png"
  expect_arrow "$out/keys_on_figure.png" $((33 * i + 304)) $((33 * j + 100)) "on the figure's middle"
  xdotool key --clearmodifiers KP_5
  sleep 0.6
  xdotool key --clearmodifiers --delay 40 "$step" KP_5
  sleep 2.5
  shot "$out/keys_moved.png"
  expect_pixel "$out/keys_moved.png" $((33 * ti + 298)) $((33 * tj + 104)) "$colour" \
    "the figure moved by the keys, on its new square"
fi
xdotool key --clearmodifiers q
await_end
[ "$status" = 0 ] || fail "with mouse keys on, q did not end the program with status 0 (${status:-still running})"
kill "$mibo_pid" 2>/dev/null
mibo_pid=

# The next start without the option has them from the config file: the pad
# walks to Sound and its 5 clicks it.
start_mibo "$work/keys"
sleep 2
measure
xdotool windowfocus --sync "$window" 2>/dev/null
to_start
shot "$out/keys_conf_start.png"
xdotool key --clearmodifiers --delay 40 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_2 KP_5
sleep 1.5
shot "$out/keys_conf_sound.png"
[ "$(region "$out/keys_conf_sound.png" 33 306 49 322)" != "$(region "$out/keys_conf_start.png" 33 306 49 322)" ] ||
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
start_mibo "$work/sound"
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
sleep 4
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers alt+h
sleep 1
sounding=$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(d) - 1, 2) if d[i] or d[i + 1]))' "$work/sound/audio.raw" 2>/dev/null)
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
