#!/usr/bin/env bash
# The installed game, played through the X server as a player would: the
# build is installed into a prefix of its own, the program started from its
# desktop entry's Exec line with an empty home, on a virtual display larger
# than twice the picture. The test reads the board off screenshots of the
# window, moves a figure by two clicks, opens and closes Help with the
# keyboard, switches to full screen and back with F11, moves the mouse out
# of the window and back, and quits with Q; then it looks at what the
# program left in the home: its data folder seeded with the shipped table,
# nothing else. A second start with a damaged config file and --scale 1
# must warn, open the smaller window, take a move read and clicked at that
# scale, and keep the setting.
#
#   installed.sh BUILD_DIR OUTDIR
#
# Needs Xvfb, a window manager that knows full screen (openbox), xdotool,
# xwd and xwininfo, xprop, ImageMagick and python3.
set -u
build=${1:?usage: installed.sh BUILD_DIR OUTDIR}
out=${2:?usage: installed.sh BUILD_DIR OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Shots of an earlier run would pass for this one's.
rm -f "$out"/*.png "$out"/*.txt
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwd xwininfo xprop convert python3; do
  command -v "$tool" >/dev/null || die "$tool is missing (packages: xvfb openbox xdotool x11-apps x11-utils imagemagick python3)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-installed.XXXXXX")
. "$here/../window/xvfb.sh"
wm_pid=
trap 'stop_all_here' EXIT
stop_all_here() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  stop_all
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  die "cmake --install failed: $(cat "$work/install.log")"
entry="$prefix/share/applications/io.github.mibo_game.mibo.desktop"
[ -f "$entry" ] || die "no desktop entry at $entry"
# The Exec line, its field codes (%f, %U, ...) dropped: none of them apply
# to a start from the menu without files.
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -1 | sed 's/ *%[fFuUdDnNickvm]//g')
[ -n "$exec_line" ] || die "the desktop entry has no Exec line"
read -r -a command <<<"$exec_line"
echo "Exec line: $exec_line"

XVFB_SCREEN=1600x1200x24 start_xvfb 81 89 "$work/xvfb.log" ||
  die "no virtual display could be started: $(cat "$work/xvfb.log")"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# A desktop has a window manager: it frames the window and carries out the
# switch to full screen. Its own config stays in the test's folder.
mkdir -p "$work/wm"
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || die "the window manager did not start: $(cat "$work/wm.log")"

home="$work/home"
run="$work/cwd"
mkdir "$home" "$run"
# What a desktop session gives a program it starts: a home, a display, the
# games' folder (here the prefix's) on the PATH, no XDG folders set.
# extra_env: more NAME=VALUE for the program.
extra_env=()
start_game() {  # ARGS...
  (cd "$run" && exec env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$prefix/games:/usr/bin:/bin" \
    ASAN_OPTIONS="$ASAN_OPTIONS" "${extra_env[@]}" "${command[@]}" "$@" \
    </dev/null >"$work/stdout" 2>"$work/stderr") &
  mibo_pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1)
    [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    window=
    kill -0 "$mibo_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || die "no window named MIBO appeared; stderr: $(cat "$work/stderr")"
}

# The window's place and size, and where the picture lies in it: it fills
# the window by a whole factor, centred.
measure() {
  window_geometry "$window" || exit 1
  left=$((wx + (ww - 640 * scale) / 2))
  top=$((wy + (wh - 480 * scale) / 2))
}
shot() { xwd -root -silent | convert xwd:- "png:$out/$1.png"; }
board() { python3 "$here/board.py" "$1" "$out/$2.png" "$left" "$top" "$scale"; }
# The colour of game pixel (x, y) in a shot.
pixel() { python3 "$here/board.py" pixel "$out/$1.png" $((left + $2 * scale + scale / 2)) $((top + $3 * scale + scale / 2)); }
# Moves the pointer to game pixel (x, y) and clicks there as a hand does,
# the button held a moment: the game, like the original, misses a click
# that is over within one of its waits.
click_at() {
  xdotool mousemove $((left + $1 * scale + scale / 2)) $((top + $2 * scale + scale / 2))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}
key() { xdotool key --clearmodifiers --window "$window" "$1"; }
# Waits for the program to end after Q (Enter first ends a name entry, in
# case the move scored into the Top 10); sets status.
wait_end() {
  status=
  for i in $(seq 100); do
    if ! kill -0 "$mibo_pid" 2>/dev/null; then
      wait "$mibo_pid"
      status=$?
      break
    fi
    [ "$i" = 40 ] && key Return
    sleep 0.1
  done
  mibo_pid=
  [ -n "$status" ] || die "the program did not end after q"
}

start_game
sleep 2
kill -0 "$mibo_pid" 2>/dev/null || die "the program ended at start; stderr: $(cat "$work/stderr")"
xdotool windowfocus --sync "$window" 2>/dev/null
measure
echo "window at $wx,$wy, ${ww}x$wh: the picture scaled $scale at $left,$top"
# On 1600 x 1200 twice the picture fits with room for a frame, three times not.
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "the first window is ${ww}x$wh, not the 1280x960 that fits"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
echo "$hints" | grep -q "minimum size: 640 by 480" || fail "the window asks for no minimum size of 640 x 480: $hints"
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "the window has no 64 x 64 icon"

# A move as a player makes one: the board read off a shot, a figure and a
# square a path reaches picked, both clicked; the next shot must show the
# figure moved (and three new ones) or a line vanished. Sets line_vanished.
play_move() {  # NAME
  local plan fi fj ti tj colour verdict
  shot "$1-before"
  board read "$1-before" >"$out/$1-before.txt"
  echo "the board at $1 (scale $scale):"; cat "$out/$1-before.txt"
  [ "$(board count "$1-before")" -ge 1 ] || fail "no figure on the board at $1"
  [ "$(pixel "$1-before" 5 5)" = aaaaaa ] || fail "the screen's grey face is not at (5, 5) at $1"
  plan=$(board move "$1-before") || die "no move found on the board at $1"
  read -r fi fj ti tj colour <<<"$plan"
  echo "moving the $colour figure from ($fi, $fj) to ($ti, $tj)"
  click_at $((33 * fi + 305)) $((33 * fj + 102))
  sleep 1
  click_at $((33 * ti + 305)) $((33 * tj + 102))
  sleep 4
  shot "$1-after"
  board read "$1-after" >"$out/$1-after.txt"
  echo "the board after the move:"; cat "$out/$1-after.txt"
  verdict=$(python3 "$here/board.py" check "$out/$1-before.png" "$out/$1-after.png" \
            "$left" "$top" "$scale" "$fi" "$fj" "$ti" "$tj") || fail "the move at $1: $verdict"
  echo "$verdict"
  case $verdict in "a line of"*) line_vanished=yes ;; esac
}

line_vanished=no
play_move start
cp "$out/start-after.txt" "$out/moved.txt"

# Help opens over the board at H and closes at C, leaving the board as it was.
key h
sleep 1.5
shot help
for y in 130 200 300; do
  [ "$(pixel help 300 $y)" = ffffff ] && [ "$(pixel help 301 $y)" = 555555 ] ||
    fail "no Help window frame at (300, $y)"
done
key c
sleep 2.5
shot closed
board read closed >"$out/closed.txt"
cmp -s "$out/moved.txt" "$out/closed.txt" || fail "the board after Help differs from the board before it"

# F11 fills the screen and gives the window back; the game sees nothing of it.
key F11
sleep 1
measure
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "after F11 the window is ${ww}x$wh, not the full 1600x1200 screen"
shot fullscreen
board read fullscreen >"$out/fullscreen.txt"
cmp -s "$out/moved.txt" "$out/fullscreen.txt" || fail "the board in full screen differs"
key F11
sleep 1
measure
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "after a second F11 the window is ${ww}x$wh, not 1280x960 again"

# The game's pointer: drawn where the mouse is over the black play panel,
# gone while the mouse is outside the window, back where it comes in. Its
# tip is black and the pixel one right, two down white.
xdotool mousemove $((left + 200 * scale)) $((top + 300 * scale))
sleep 0.5
shot pointer_in
[ "$(pixel pointer_in 201 302)" = ffffff ] || fail "no pointer drawn at (200, 300)"
xdotool mousemove 5 5
sleep 0.5
shot pointer_out
[ "$(pixel pointer_out 201 302)" = 000000 ] || fail "the pointer stays drawn after the mouse left the window"
xdotool mousemove $((left + 220 * scale)) $((top + 320 * scale))
sleep 0.5
shot pointer_back
[ "$(pixel pointer_back 221 322)" = ffffff ] || fail "the pointer is not drawn where the mouse came back"
[ "$(pixel pointer_back 201 302)" = 000000 ] || fail "the pointer is still drawn where the mouse left"

key q
wait_end
[ "$status" = 0 ] || fail "the program ended with status $status after q, not 0"

# The data folder, seeded with the shipped table; nothing else written.
table="$home/.local/share/mibo/score.dat"
if [ -f "$table" ]; then
  # A vanished line scores, and a score that enters the Top 10 is saved.
  cmp -s "$table" "$prefix/share/mibo/score.dat" ||
    [ "$line_vanished" = yes ] || fail "the seeded table differs from the shipped one"
  [ "$(stat -c %a "$home/.local/share/mibo")" = 700 ] || fail "the data folder is not private"
else
  fail "no table seeded at $table"
fi
written=$(cd "$home" && find . -type f | sort | tr '\n' ' ')
# The table, and the recording of the game just played.
[ "$written" = "./.local/share/mibo/last.rec ./.local/share/mibo/score.dat " ] ||
  fail "files written in the home: $written"
[ -z "$(ls -A "$run")" ] || fail "files written in the current folder: $(ls -A "$run")"
[ -s "$work/stderr" ] && echo "stderr of the first start: $(cat "$work/stderr")"

# A damaged config is read around, warned about, and --scale 1 wins and is
# kept. The sound goes to a file (SDL's disk driver): Help's tones, at half
# the volume, swing half as far as the full level of 3000.
mkdir -p "$home/.config/mibo"
printf 'scale = 3\nvolume = loud\n\001\002 garbage\n' >"$home/.config/mibo/mibo.conf"
extra_env=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw")
start_game --scale 1 --volume=50
extra_env=()
sleep 1.5
measure
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "with --scale 1 the window is ${ww}x$wh, not 640x480"
xdotool windowfocus --sync "$window" 2>/dev/null
play_move scale1
grep -q "mibo.conf:2: " "$work/stderr" && grep -q "mibo.conf:3: " "$work/stderr" ||
  fail "no warning about the config's bad lines 2 and 3: $(cat "$work/stderr")"
key h
sleep 1.5
key c
sleep 1.5
key q
wait_end
[ "$status" = 0 ] || fail "the second start ended with status $status, not 0"
grep -qx "scale = 1" "$home/.config/mibo/mibo.conf" || fail "--scale 1 is not kept in the config"
grep -qx "volume = 50" "$home/.config/mibo/mibo.conf" || fail "--volume=50 is not kept in the config"
peak=$(python3 -c 'import sys, array
a = array.array("h", open(sys.argv[1], "rb").read()[: (1 << 30)])
print(max((abs(v) for v in a), default=0))' "$work/sound.raw" 2>/dev/null) || peak=none
[ "$peak" = 1500 ] || fail "the sound at volume 50 peaks at $peak, not 1500"

# --fullscreen opens on the whole screen and is kept: the next plain start
# is full screen too, at the kept scale's window when it leaves.
start_game --fullscreen
sleep 1.5
measure
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "with --fullscreen the window is ${ww}x$wh, not 1600x1200"
key q
wait_end
start_game
sleep 1.5
measure
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "the kept full screen gave a window of ${ww}x$wh"
key F11
sleep 1
measure
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "leaving full screen gave ${ww}x$wh, not the kept scale's 640x480"
key q
wait_end
[ "$status" = 0 ] || fail "the last start ended with status $status, not 0"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; screenshots in $out" >&2
  exit 1
fi
echo "the installed game passed; screenshots in $out"
