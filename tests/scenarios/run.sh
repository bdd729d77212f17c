#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays recorded scenarios through mibo-script, twice each, and compares
# what the run produced with what was recorded.
#
#   run.sh MIBO_SCRIPT PNGDIFF SCENARIO_DIR OUT_DIR [NAME...]
#
# Without names every scenario runs. A scenario is a folder with
#   script      the input, one mibo-script line each
#   prefix      optional: shared input that comes before `script`, one
#               file a line, relative to SCENARIO_DIR, each maybe followed by
#               the word moves-only (blank lines and # lines are skipped):
#                 common/short_game.txt              everything, shots too
#                 common/short_game.txt moves-only   without its shot and
#                   dump lines, for a scenario that records other moments
#               Shots and dumps take no time, so leaving them out moves
#               nothing else.
#   args        optional: one line of extra mibo-script arguments
#   files/      optional: copied into the run folder first (score.dat, ...)
#   expected/   everything the run must leave in its folder: shots, dumps,
#               sound.log, status (the exit status), and any file of files/
#               that the run changes
#   checks      optional: what the outputs must show, whatever was recorded,
#               one check a line, each best followed by a # and why:
#                 SHOT.png X Y #rrggbb    the pixel has that colour
#                 SHOT.png X Y !#rrggbb   the pixel has any other colour
#                 FILE contains TEXT      the file holds TEXT, which runs to
#                                         the line's end or to a " # "
#               They hold every run, and a scenario whose checks fail is not
#               recorded either.
#
# The prefix files and the script are joined into OUT_DIR/NAME/input.txt,
# which replays by itself: mibo-script --dir DIR OUT_DIR/NAME/input.txt.
# The two runs go to OUT_DIR/NAME/a and OUT_DIR/NAME/b and are kept.
#
# Pictures are compared by their pixels (PNGDIFF), so a new libpng or zlib
# that packs the same screen into other bytes changes nothing; a picture
# that differs gets a difference picture next to it, NAME.diff.png. Every
# other file must be byte for byte the recorded one. A file the run leaves
# that is not recorded fails too (stdout and stderr excepted, and files of
# files/ the run did not change): a new shot or dump is recorded on purpose.
#
# With MIBO_UPDATE=1 the outputs are written into expected/ instead: do that
# only on purpose, after looking at them. A recorded picture with the same
# pixels is left as it is.
set -u

if [ $# -lt 4 ]; then
  echo "usage: $0 MIBO_SCRIPT PNGDIFF SCENARIO_DIR OUT_DIR [NAME...]" >&2
  exit 2
fi
runner=$1 pngdiff=$2 scenarios=$3 out=$4
shift 4
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$scenarios"/*/; do
    [ -f "$d/script" ] && names+=("$(basename "$d")")
  done
fi
update=${MIBO_UPDATE:-0}

# The files under a folder, relative to it, one a line, in a fixed order.
list_files() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# Whether a file of the run folder is something the run produced: not its
# own stdout and stderr, and not an input it left alone.
is_output() {  # scenario, run folder, relative name
  case "$3" in stdout|stderr) return 1;; esac
  local given=$scenarios/$1/files/$3
  ! { [ -f "$given" ] && cmp -s "$given" "$2/$3"; }
}

is_png() { case "$1" in *.png|*.PNG) return 0;; *) return 1;; esac; }

is_text() { ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$1"; }

# For text: the changed lines, cut short, and where a long line (a JSON
# dump is one) first differs, that stretch of both.
show_text_difference() {  # expected, actual
  diff -u "$1" "$2" | sed -n '3,22p' | cut -c1-160 | sed 's/^/  /'
  local where line byte col from
  where=$(LC_ALL=C cmp "$1" "$2" 2>/dev/null |
          sed -n 's/.*differ: [a-z]* \([0-9]*\), line \([0-9]*\)$/\1 \2/p')
  [ -n "$where" ] || return 0
  read -r byte line <<<"$where"
  col=$((byte - $(head -n $((line - 1)) "$1" | wc -c)))
  [ "$(sed -n "${line}p" "$1" | wc -c)" -gt 160 ] || return 0
  from=$((col > 40 ? col - 40 : 1))
  echo "  line $line first differs at column $col:"
  echo "    expected ...$(sed -n "${line}p" "$1" | cut -c"$from-$((col + 60))")..."
  echo "    got      ...$(sed -n "${line}p" "$2" | cut -c"$from-$((col + 60))")..."
}

# Joins the prefix files and the script into one input; fails, saying why,
# when a prefix file is missing.
assemble() {  # scenario, input file
  local dir=$scenarios/$1 name how rest part
  : >"$2"
  if [ -f "$dir/prefix" ]; then
    while read -r name how rest || [ -n "$name" ]; do
      case "$name" in ''|'#'*) continue;; esac
      part=$scenarios/$name
      if [ ! -f "$part" ]; then
        echo "$1: prefix names $name, which is not in $scenarios"
        return 1
      fi
      if [ -n "$rest" ] || { [ -n "$how" ] && [ "$how" != moves-only ]; }; then
        echo "$1: prefix: after $name only the word moves-only may come"
        return 1
      fi
      echo "# ---- $name${how:+ ($how)}" >>"$2"
      if [ "$how" = moves-only ]; then
        awk '$1 != "shot" && $1 != "dump"' "$part" >>"$2"
      else
        cat "$part" >>"$2"
        [ -z "$(tail -c1 "$part")" ] || echo >>"$2"
      fi
    done <"$dir/prefix"
    echo "# ---- $1/script" >>"$2"
  fi
  cat "$dir/script" >>"$2"
}

run_once() {  # scenario, input file, run folder
  local s=$1 input=$2 dir=$3
  rm -rf "$dir" && mkdir -p "$dir"
  [ -d "$scenarios/$s/files" ] && cp -a "$scenarios/$s/files/." "$dir/"
  local extra=()
  if [ -f "$scenarios/$s/args" ]; then eval "extra=($(cat "$scenarios/$s/args"))"; fi
  "$runner" ${extra[@]+"${extra[@]}"} --dir "$dir" --sound "$dir/sound.log" "$input" \
    </dev/null >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
}

# Compares one file with another; on a difference says how, under the
# given title, and for a picture writes the difference picture DIFF.
# Returns 0 when they are the same.
compare() {  # title, expected file, actual file, difference picture
  local title=$1 want=$2 got=$3 diffpng=$4 report rc
  if is_png "$want"; then
    report=$("$pngdiff" "$want" "$got" "$diffpng" 2>&1)
    rc=$?
    [ $rc = 0 ] && return 0
    if [ $rc = 1 ]; then echo "$title: the pictures differ ($got)"
    else echo "$title: the pictures cannot be compared ($got)"; fi
    [ -n "$report" ] && printf '%s\n' "$report"
    return 1
  fi
  cmp -s "$want" "$got" && return 0
  echo "$title: differs ($got)"
  if is_text "$want" && is_text "$got"; then
    show_text_difference "$want" "$got"
  else
    cmp -l "$want" "$got" 2>&1 | head -5 |
      awk '$1 ~ /^[0-9]+$/ { printf "  byte %d: expected %s got %s (octal)\n", $1, $2, $3; next }
           { print "  " $0 }'
  fi
  return 1
}

# Holds a run's outputs to the scenario's checks; says which fail.
run_checks() {  # scenario, run folder
  local file=$scenarios/$1/checks line name a b c rest text got ok=0 n=0
  [ -f "$file" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n+1))
    read -r name a b c rest <<<"$line"
    case "$name" in ''|'#'*) continue;; esac
    if [ ! -f "$2/$name" ]; then
      echo "$1: checks line $n: the run left no $name"
      ok=1
      continue
    fi
    if [ "$a" = contains ]; then
      text=${line#*contains }
      text=${text%% # *}
      text=${text%"${text##*[![:space:]]}"}
      [ "$text" != "$line" ] && [ -n "$text" ] || { echo "$1: checks line $n: contains what?"; ok=1; continue; }
      grep -qF -- "$text" "$2/$name" && continue
      echo "$1: $name does not contain '$text' ($2/$name)"
      ok=1
      continue
    fi
    case "$rest" in ''|'#'*) ;; *) echo "$1: checks line $n: unreadable"; ok=1; continue;; esac
    case "$c" in
      '#'[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]|'!#'[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) ;;
      *) echo "$1: checks line $n: the colour is #rrggbb or !#rrggbb, in small letters"; ok=1; continue;;
    esac
    if ! got=$("$pngdiff" --at "$2/$name" "$a" "$b" 2>&1); then
      echo "$1: checks line $n: $got"
      ok=1
      continue
    fi
    got=${got##* }
    if [ "${c:0:1}" = '!' ]; then
      [ "$got" != "${c:1}" ] && continue
      echo "$1: $name at $a,$b is $got, which it must not be ($2/$name) $rest"
    else
      [ "$got" = "$c" ] && continue
      echo "$1: $name at $a,$b is $got, not $c ($2/$name) $rest"
    fi
    ok=1
  done <"$file"
  return $ok
}

failed=0 passed=0
for s in "${names[@]}"; do
  ok=1
  if [ ! -f "$scenarios/$s/script" ]; then
    echo "$s: no such scenario (no $scenarios/$s/script)"
    failed=$((failed+1))
    continue
  fi
  base=$out/$s a=$out/$s/a b=$out/$s/b input=$out/$s/input.txt
  exp=$scenarios/$s/expected
  mkdir -p "$base"
  if ! assemble "$s" "$input"; then
    failed=$((failed+1))
    continue
  fi
  run_once "$s" "$input" "$a"
  run_once "$s" "$input" "$b"
  # Taken before any difference picture lands in the folders.
  files_a=$(list_files "$a") files_b=$(list_files "$b")

  # The same input from the same start must give the same output.
  if [ "$files_a" != "$files_b" ]; then
    echo "$s: two runs of the same input left different files:"
    LC_ALL=C comm -23 <(printf '%s\n' "$files_a") <(printf '%s\n' "$files_b") | sed 's/^/  only in the first: /'
    LC_ALL=C comm -13 <(printf '%s\n' "$files_a") <(printf '%s\n' "$files_b") | sed 's/^/  only in the second: /'
    ok=0
  fi
  while IFS= read -r f; do
    if [ -z "$f" ] || [ ! -f "$b/$f" ]; then continue; fi
    case "$f" in stdout|stderr) continue;; esac
    cmp -s "$a/$f" "$b/$f" && continue
    ok=0
    compare "$s: $f, second run against the first" "$a/$f" "$b/$f" "$b/${f%.png}.diff.png" &&
      echo "$s: $f has the same pixels in both runs but other bytes ($b/$f)"
  done <<<"$files_a"

  run_checks "$s" "$a" || ok=0

  recorded=
  [ -d "$exp" ] && recorded=$(list_files "$exp")
  if [ "$update" = 1 ] && [ $ok = 0 ]; then
    echo "$s: nothing recorded: the runs differ or fail their checks"
  elif [ "$update" = 1 ]; then
    mkdir -p "$exp"
    while IFS= read -r f; do
      [ -n "$f" ] || continue
      grep -qxF -- "$f" <<<"$recorded" || is_output "$s" "$a" "$f" || continue
      if [ -f "$exp/$f" ]; then
        if is_png "$f"; then "$pngdiff" "$exp/$f" "$a/$f" >/dev/null 2>&1 && continue
        else cmp -s "$exp/$f" "$a/$f" && continue; fi
        echo "$s: recorded $f again"
      else
        echo "$s: recorded $f (new)"
      fi
      mkdir -p "$(dirname "$exp/$f")" && cp "$a/$f" "$exp/$f"
    done <<<"$files_a"
    while IFS= read -r f; do
      [ -n "$f" ] && [ ! -f "$a/$f" ] &&
        echo "$s: expected/$f is no longer produced; remove it by hand if that is right"
    done <<<"$recorded"
  else
    if [ ! -d "$exp" ]; then
      echo "$s: no expected/ folder; record one with MIBO_UPDATE=1"
      ok=0
    fi
    while IFS= read -r f; do
      [ -n "$f" ] || continue
      if [ ! -f "$a/$f" ]; then
        echo "$s: the run did not produce $f"
        ok=0
      else
        compare "$s: $f against the recorded one" "$exp/$f" "$a/$f" "$a/${f%.png}.diff.png" || ok=0
      fi
    done <<<"$recorded"
    unrecorded=0
    while IFS= read -r f; do
      [ -n "$f" ] || continue
      grep -qxF -- "$f" <<<"$recorded" && continue
      is_output "$s" "$a" "$f" || continue
      echo "$s: the run produced $f, which is not recorded ($a/$f)"
      unrecorded=1
    done <<<"$files_a"
    if [ $unrecorded = 1 ]; then
      echo "  Look at it; if it is right, record it: MIBO_UPDATE=1 ctest -R '^scenario\\.$s\$'"
      echo "  in the build folder, or MIBO_UPDATE=1 $0 $runner $pngdiff $scenarios $out $s;"
      echo "  otherwise stop the script writing it."
      ok=0
    fi
  fi

  if [ $ok = 1 ]; then
    passed=$((passed+1))
    echo "$s: ok"
  else
    failed=$((failed+1))
    echo "$s: FAILED; input $input, runs in $a and $b"
    [ -s "$a/stderr" ] && sed 's/^/  stderr: /' "$a/stderr" | head -5
  fi
done
echo "scenarios: $passed passed, $failed failed"
[ $failed = 0 ]
