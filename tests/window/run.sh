#!/usr/bin/env bash
# The window program on a virtual X display: the screen appears scaled in
# its window, a click reaches the game, "q" ends it with status 0, and with
# no display at all it says so on the console and ends with status 1.
#
#   tests/window/run.sh MIBO_BINARY OUTDIR
#
# Needs Xvfb (xvfb), xdotool, xwd (x11-apps), xwininfo (x11-utils) and
# convert (imagemagick). The screenshots are left in OUTDIR.
set -u

mibo=${1:?usage: run.sh MIBO_BINARY OUTDIR}
out=${2:?usage: run.sh MIBO_BINARY OUTDIR}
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
mkdir "$work/run" "$work/home"
cp "$score" "$work/run/score.dat"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
(cd "$work/run" && exec "$mibo" --data-dir "$work/run" </dev/null >"$work/stdout" 2>"$work/stderr") &
mibo_pid=$!

# The window, once it is mapped.
geometry=
for _ in $(seq 100); do
  info=$(xwininfo -name MIBO 2>/dev/null) && { geometry=$info; break; }
  kill -0 "$mibo_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$geometry" ] || die "no window named MIBO appeared; stderr: $(cat "$work/stderr")"
window=$(xdotool search --name '^MIBO$' | head -1)

# Where the picture lies: it fills the window by a whole factor, centred.
measure() {
  geometry=$(xwininfo -id "$window")
  field() { echo "$geometry" | sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p"; }
  wx=$(field "Absolute upper-left X")
  wy=$(field "Absolute upper-left Y")
  ww=$(field "Width")
  wh=$(field "Height")
  scale=$((ww / 640 < wh / 480 ? ww / 640 : wh / 480))
  [ "$scale" -ge 1 ] || die "the window (${ww}x$wh) is smaller than the picture"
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

# "q" quits; the shipped table is not beaten by a score of 0.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers q
status=
for _ in $(seq 100); do
  if ! kill -0 "$mibo_pid" 2>/dev/null; then
    wait "$mibo_pid"
    status=$?
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  fail "the program did not end after q"
else
  [ "$status" = 0 ] || fail "the program ended with status $status after q, not 0"
fi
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
