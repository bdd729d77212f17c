#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed game, played through the X server as a player would: the
# build is installed into a prefix of its own, the program started from its
# desktop entry's Exec line with an empty home, on a virtual display larger
# than twice the picture. The program starts from a fixed moment
# (MIBO_START); the test moves a figure by two clicks at the real pace from
# it, and the window must show the board the headless machine shows for
# the same moments (tests/window/drive.py); it opens and closes Help with the
# keyboard, switches to full screen and back with F11, moves the mouse out
# of the window and back, and quits with Q; then it looks at what the
# program left in the home: its data folder seeded with the shipped table,
# nothing else. A second start with a damaged config file and --scale 1
# must warn, open the smaller window, take the same move at that scale, and
# keep the setting.
#
#   installed.sh BUILD_DIR OUTDIR
#
# Needs Xvfb, a window manager that knows full screen (openbox), xdotool,
# xwd and xwininfo, xprop, ImageMagick and python3.
set -u
build=${1:?usage: installed.sh BUILD_DIR OUTDIR}
MIBO_SCRIPT_BIN=$build/mibo-script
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

# The window manager connects after start_xvfb's own check has left: a
# server that reset meanwhile would refuse it.
XVFB_OPTIONS=-noreset XVFB_SCREEN=1600x1200x24 start_xvfb 81 89 "$work/xvfb.log" ||
  die "no virtual display could be started: $(cat "$work/xvfb.log")"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# A desktop has a window manager: it frames the window and carries out the
# switch to full screen. Its own config stays in the test's folder.
mkdir -p "$work/wm"
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || ! kill -0 "$wm_pid" 2>/dev/null; }
wait_until 20 wm_up
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || die "the window manager did not start: $(cat "$work/wm.log")"

home="$work/home"
run="$work/cwd"
mkdir "$home" "$run"
# What a desktop session gives a program it starts: a home, a display, the
# games' folder (here the prefix's) on the PATH, no XDG folders set.
# extra_env: more NAME=VALUE for the program.
extra_env=()
# The program's window is on the screen (sets window), or it ended.
window_shown() {
  window=$(xdotool search --name '^MIBO$' 2>/dev/null | head -1)
  if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    return 0
  fi
  window=
  ! kill -0 "$mibo_pid" 2>/dev/null
}
start_game() {  # ARGS...
  (cd "$run" && exec env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$prefix/games:/usr/bin:/bin" \
    ASAN_OPTIONS="$ASAN_OPTIONS" "${extra_env[@]}" "${command[@]}" "$@" \
    </dev/null >"$work/stdout" 2>"$work/stderr") &
  mibo_pid=$!
  window=
  wait_until 20 window_shown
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
# The colour of game pixel (x, y) in a shot.
pixel() { python3 "$here/board.py" pixel "$out/$1.png" $((left + $2 * scale + scale / 2)) $((top + $3 * scale + scale / 2)); }
key() { xdotool key --clearmodifiers --window "$window" "$1"; }
# Waits for the program to end after Q (Enter first ends a name entry, in
# case the move scored into the Top 10); sets status.
wait_end() {
  wait_gone 4 "$mibo_pid" || { key Return; wait_gone 10 "$mibo_pid"; }
  mibo_pid=
  [ -n "$status" ] || die "the program did not end after q"
}
# The window's size is W x H (after a switch to or from full screen).
size_is() { measure && [ "$ww" = "$1" ] && [ "$wh" = "$2" ]; }

# The headless machine's pictures of the move the test makes in the window
# (game.txt's first: the board dealt at its moment, a yellow moved right
# along the bottom row, three new figures), to compare the window with.
moment="1995-03-07 12:00:00"
headless=$work/headless
mkdir "$headless"
cp "$prefix/share/mibo/score.dat" "$headless/score.dat"
sed -n '1,/^shot step1.png/p' "$here/../window/game.txt" >"$work/move.txt"
"$MIBO_SCRIPT_BIN" --start "$moment" --dir "$headless" "$work/move.txt" >/dev/null 2>"$headless/stderr" ||
  die "mibo-script could not play the move: $(cat "$headless/stderr")"
# And Help opened and closed after it, which draws the board anew, its
# bottom edge line too (Help's keys come at the test's own times: nothing
# of it depends on the clock).
mkdir "$headless/help"
cp "$prefix/share/mibo/score.dat" "$headless/help/score.dat"
{ cat "$work/move.txt"; printf 'key h\nwait 1500\nkey c\nwait 2500\nshot after_help.png\n'; } >"$work/help.txt"
"$MIBO_SCRIPT_BIN" --start "$moment" --dir "$headless/help" "$work/help.txt" >/dev/null 2>"$headless/stderr" ||
  die "mibo-script could not open and close Help: $(cat "$headless/stderr")"
cp "$headless/help/after_help.png" "$out/after-help-headless.png"
# Plays the move in the window from the program's start, at the real pace,
# against the headless pictures (the start, and the board after the move).
play_move() {  # NAME
  python3 "$here/../window/drive.py" "$window" "$anchor" "$work/move.txt" "$headless" "$out" >"$out/$1-move.txt" 2>&1 ||
    fail "the move at $1 did not play as on the headless machine: $(cat "$out/$1-move.txt")"
  cat "$out/$1-move.txt"
}

anchor=$(date +%s.%N)
extra_env=(MIBO_START="$moment@$anchor")
start_game
extra_env=()
kill -0 "$mibo_pid" 2>/dev/null || die "the program ended at start; stderr: $(cat "$work/stderr")"
xdotool windowfocus --sync "$window" 2>/dev/null
measure
echo "window at $wx,$wy, ${ww}x$wh: the picture scaled $scale at $left,$top"
# On 1600 x 1200 twice the picture fits with room for a frame, three times not.
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "the first window is ${ww}x$wh, not the 1280x960 that fits"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
echo "$hints" | grep -q "minimum size: 640 by 480" || fail "the window asks for no minimum size of 640 x 480: $hints"
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "the window has no 64 x 64 icon"
play_move start

# Help opens over the board at H and closes at C, leaving the board as it was.
key h
wait_pixel 5 "$window" 300 300 ffffff || fail "the Help window did not open"
shot help
for y in 130 200 300; do
  [ "$(pixel help 300 $y)" = ffffff ] && [ "$(pixel help 301 $y)" = 555555 ] ||
    fail "no Help window frame at (300, $y)"
done
key c
wait_shows 5 "$window" "$out/after-help-headless.png" --pointer 502,364 ||
  fail "the board after Help differs from the headless machine's"

# F11 fills the screen and gives the window back; the game sees nothing of it.
key F11
wait_until 5 size_is 1600 1200
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "after F11 the window is ${ww}x$wh, not the full 1600x1200 screen"
# The system's pointer now stands elsewhere over the picture: put back where it was.
xdotool mousemove $((left + 502 * scale + scale / 2)) $((top + 364 * scale + scale / 2))
wait_shows 5 "$window" "$out/after-help-headless.png" --pointer 502,364 || fail "the board in full screen differs"
key F11
wait_until 5 size_is 1280 960
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || fail "after a second F11 the window is ${ww}x$wh, not 1280x960 again"

# The game's pointer: drawn where the mouse is over the black play panel,
# gone while the mouse is outside the window, back where it comes in. Its
# tip is black and the pixel one right, two down white.
xdotool mousemove $((left + 200 * scale)) $((top + 300 * scale))
wait_pixel 5 "$window" 201 302 ffffff || fail "no pointer drawn at (200, 300)"
xdotool mousemove 5 5
wait_pixel 5 "$window" 201 302 000000 || fail "the pointer stays drawn after the mouse left the window"
xdotool mousemove $((left + 220 * scale)) $((top + 320 * scale))
wait_pixel 5 "$window" 221 322 ffffff || fail "the pointer is not drawn where the mouse came back"
wait_pixel 5 "$window" 201 302 000000 || fail "the pointer is still drawn where the mouse left"

key q
wait_end
[ "$status" = 0 ] || fail "the program ended with status $status after q, not 0"

# The data folder, seeded with the shipped table; nothing else written.
table="$home/.local/share/mibo/score.dat"
if [ -f "$table" ]; then
  # A vanished line scores, and a score that enters the Top 10 is saved.
  cmp -s "$table" "$prefix/share/mibo/score.dat" || fail "the seeded table differs from the shipped one"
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
anchor=$(date +%s.%N)
extra_env=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" MIBO_START="$moment@$anchor")
start_game --scale 1 --volume=50
extra_env=()
measure
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "with --scale 1 the window is ${ww}x$wh, not 640x480"
xdotool windowfocus --sync "$window" 2>/dev/null
play_move scale1
grep -q "mibo.conf:2: " "$work/stderr" && grep -q "mibo.conf:3: " "$work/stderr" ||
  fail "no warning about the config's bad lines 2 and 3: $(cat "$work/stderr")"
key h
wait_pixel 5 "$window" 300 300 ffffff || fail "the Help window did not open at scale 1"
key c
wait_shows 5 "$window" "$out/after-help-headless.png" --pointer 502,364 || fail "Help did not close at scale 1"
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
wait_until 5 size_is 1600 1200
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "with --fullscreen the window is ${ww}x$wh, not 1600x1200"
key q
wait_end
start_game
wait_until 5 size_is 1600 1200
[ "$ww" = 1600 ] && [ "$wh" = 1200 ] || fail "the kept full screen gave a window of ${ww}x$wh"
key F11
wait_until 5 size_is 640 480
[ "$ww" = 640 ] && [ "$wh" = 480 ] || fail "leaving full screen gave ${ww}x$wh, not the kept scale's 640x480"
key q
wait_end
[ "$status" = 0 ] || fail "the last start ended with status $status, not 0"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; screenshots in $out" >&2
  exit 1
fi
echo "the installed game passed; screenshots in $out"
