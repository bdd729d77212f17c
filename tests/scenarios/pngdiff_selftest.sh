#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pngdiff against pictures made from a recorded shot with ImageMagick:
# the same pixels in other bytes must pass, one changed pixel must be
# found and shown, and broken files must be refused without a crash.
#
#   pngdiff_selftest.sh PNGDIFF SHOT.png WORK_DIR
#
# WORK_DIR is emptied first and removed when every check passes.
set -u
if [ $# -ne 3 ]; then
  echo "usage: $0 PNGDIFF SHOT.png WORK_DIR" >&2
  exit 2
fi
pngdiff=$1 shot=$2 work=$3
if ! command -v convert >/dev/null; then
  echo "convert (ImageMagick) is missing: cannot make the test pictures"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" || exit 2
# ImageMagick's own scratch files stay in here too.
export MAGICK_TEMPORARY_PATH=$work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures+1)); }

# The colour at (x, y) as rrggbb.
rgb_at() { convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'; }

# Runs pngdiff, keeping its stdout and stderr apart; sets rc.
run() {  # name, pngdiff arguments...
  local name=$1
  shift
  "$pngdiff" "$@" >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
}

# The same pixels packed otherwise: another zlib level, another colour
# type, 16 bits, interlaced. Each must differ in bytes, or it shows nothing.
while read -r name format options; do
  # shellcheck disable=SC2086  # the options are words on purpose
  convert "$shot" $options "$format:$work/$name.png" || { fail "$name: convert failed"; continue; }
  cmp -s "$shot" "$work/$name.png" && { fail "$name: convert gave the same bytes"; continue; }
  run "$name" "$shot" "$work/$name.png" "$work/$name.diff.png"
  [ "$rc" = 0 ] || fail "$name: exit $rc for the same pixels: $(cat "$work/$name.out" "$work/$name.err")"
  [ -e "$work/$name.diff.png" ] && fail "$name: a difference picture for equal pictures"
done <<'END'
level1     png   -define png:compression-level=1
level9     png   -define png:compression-level=9
rgb        PNG24
rgba       PNG32
rgb16      PNG48
interlaced PNG24 -interlace PNG
END

# One pixel changed, in the middle and in two corners (where the ring round
# it leaves the picture).
w=$(convert "$shot" -format %w info:) h=$(convert "$shot" -format %h info:)
while read -r name x y; do
  [ "$x" = right ] && x=$((w - 1))
  [ "$y" = bottom ] && y=$((h - 1))
  was=$(rgb_at "$shot" "$x" "$y")
  planted=123456
  [ "$was" = $planted ] && planted=654321
  convert "$shot" -fill "#$planted" -draw "point $x,$y" "$work/$name.png"
  run "$name" "$shot" "$work/$name.png" "$work/$name.diff.png"
  out=$work/$name.out
  [ "$rc" = 1 ] || { fail "$name: exit $rc, wanted 1: $(cat "$work/$name.err")"; continue; }
  grep -qx "  $x,$y expected #$was got #$planted" "$out" ||
    fail "$name: the pixel ($x,$y #$was -> #$planted) is not reported: $(cat "$out")"
  grep -q "^  1 of $((w * h)) pixels differ" "$out" || fail "$name: not one pixel counted: $(cat "$out")"
  grep -qF "difference picture: $work/$name.diff.png" "$out" || fail "$name: the picture is not named"
  if [ ! -f "$work/$name.diff.png" ]; then fail "$name: no difference picture"; continue; fi
  [ "$(rgb_at "$work/$name.diff.png" "$x" "$y")" = ff00ff ] ||
    fail "$name: the difference picture is not magenta at ($x,$y)"
  # The rest is the shot in grey, so the mark is the only colour on it
  # besides the ring.
  far_x=$(( x < w / 2 ? w - 20 : 20 )) far_y=$(( y < h / 2 ? h - 20 : 20 ))
  grey=$(rgb_at "$work/$name.diff.png" "$far_x" "$far_y")
  if [ "${grey:0:2}" != "${grey:2:2}" ] || [ "${grey:2:2}" != "${grey:4:2}" ]; then
    fail "$name: ($far_x,$far_y) of the difference picture is #$grey, not grey"
  fi
done <<'END'
middle     200 150
top_left   0 0
bot_right  right bottom
END

# --at tells the colour of pixels as ImageMagick reads them: in the corners,
# in the middle, and on the pixel planted in the middle above.
want=""
for xy in "0 0" "$((w - 1)) $((h - 1))" "200 150" "17 333" "$((w - 1)) 0"; do
  read -r x y <<<"$xy"
  want+="$x $y #$(rgb_at "$shot" "$x" "$y")"$'\n'
done
run at_points --at "$shot" 0 0 $((w - 1)) $((h - 1)) 200 150 17 333 $((w - 1)) 0
[ "$rc" = 0 ] || fail "at_points: exit $rc: $(cat "$work/at_points.err")"
[ "$(cat "$work/at_points.out")"$'\n' = "$want" ] ||
  fail "at_points: got '$(cat "$work/at_points.out")', wanted '$want'"
run at_planted --at "$work/middle.png" 200 150
grep -qx "200 150 #123456\|200 150 #654321" "$work/at_planted.out" ||
  fail "at_planted: the planted pixel reads '$(cat "$work/at_planted.out")'"
# A pixel outside, a word for a number, a pair cut short, no pixel at all,
# a file that is no picture: exit 2, nothing on standard output.
echo "not a picture" >"$work/at_text.png"
while read -r name args; do
  # shellcheck disable=SC2086  # the arguments are words on purpose
  run "$name" --at $args
  [ "$rc" = 2 ] || fail "$name: exit $rc, wanted 2"
  [ -s "$work/$name.out" ] && fail "$name: printed '$(cat "$work/$name.out")'"
  [ -s "$work/$name.err" ] || fail "$name: no message"
done <<END
at_outside_x  $shot $w 0
at_outside_y  $shot 0 $h
at_word       $shot x 1
at_negative   $shot -1 1
at_odd        $shot 1 2 3
at_none       $shot
at_text       $work/at_text.png 1 1
END

# Broken or unfitting files: exit 2 with a message, no difference picture,
# no crash.
size=$(stat -c %s "$shot")
head -c 8 "$shot" >"$work/cut_signature.png"
head -c 33 "$shot" >"$work/cut_header.png"
head -c $((size / 2)) "$shot" >"$work/cut_half.png"
head -c $((size - 1)) "$shot" >"$work/cut_last_byte.png"
# A whole chunk whose check sum does not fit.
{ head -c 33 "$shot"; printf '\0\0\0\003PLTExxxxxxx'; } >"$work/bad_checksum.png"
echo "not a picture" >"$work/text.png"
convert "$shot" -resize 50% "$work/half_size.png"
while read -r name why; do
  run "$name" "$shot" "$work/$name.png" "$work/$name.diff.png"
  if [ "$rc" != 2 ]; then fail "$name: exit $rc, wanted 2"; continue; fi
  grep -q "$why" "$work/$name.err" || fail "$name: message '$(cat "$work/$name.err")' lacks '$why'"
  [ -e "$work/$name.diff.png" ] && fail "$name: a difference picture was written"
done <<'END'
cut_signature        ends too early
cut_header           ends too early
cut_half             ends too early
cut_last_byte        ends too early
bad_checksum         CRC error
text                 not a PNG file
missing              No such file
half_size            sizes differ: expected
END
run usage "$shot"
[ "$rc" = 2 ] || fail "usage: exit $rc with one argument, wanted 2"

if [ $failures = 0 ]; then
  echo "pngdiff: all checks passed"
  rm -rf "$work"
  exit 0
fi
echo "pngdiff: $failures checks failed; the pictures are in $work"
exit 1
