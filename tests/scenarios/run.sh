#!/usr/bin/env bash
# Replays every recorded scenario through mibo-script twice and compares
# what it produced with what was recorded, byte for byte.
#
#   run.sh MIBO_SCRIPT SCENARIO_DIR OUT_DIR [NAME...]
#
# A scenario is a folder with
#   script      the input, one mibo-script line each
#   args        optional: one line of extra mibo-script arguments
#   files/      optional: copied into the run folder first (score.dat, ...)
#   expected/   the files the run must leave in its folder (shots, dumps,
#               score.dat), plus sound.log and status (the exit status)
# With MIBO_UPDATE=1 the outputs are copied into expected/ instead: do that
# only on purpose, after looking at them.
set -u
runner=$1 scenarios=$2 out=$3
shift 3
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$scenarios"/*/; do
    [ -f "$d/script" ] && names+=("$(basename "$d")")
  done
fi

failed=0 passed=0
run_once() {  # scenario, run folder
  local s=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir"
  [ -d "$scenarios/$s/files" ] && cp -a "$scenarios/$s/files/." "$dir/"
  local extra=()
  if [ -f "$scenarios/$s/args" ]; then eval "extra=($(cat "$scenarios/$s/args"))"; fi
  "$runner" "${extra[@]}" --dir "$dir" --sound "$dir/sound.log" "$scenarios/$s/script" \
    </dev/null >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
}

for s in "${names[@]}"; do
  a="$out/$s/a" b="$out/$s/b"
  run_once "$s" "$a"
  run_once "$s" "$b"
  ok=1
  # The same input from the same start must give the same output.
  for f in $(cd "$a" && ls); do
    [ "$f" = stdout ] || [ "$f" = stderr ] || cmp -s "$a/$f" "$b/$f" ||
      { echo "$s: $f differs between two runs of the same script"; ok=0; }
  done
  if [ "${MIBO_UPDATE:-0}" = 1 ]; then
    mkdir -p "$scenarios/$s/expected"
    for f in $(cd "$scenarios/$s/expected" && ls); do
      [ -f "$a/$f" ] && cp "$a/$f" "$scenarios/$s/expected/$f"
    done
    for f in sound.log status; do cp "$a/$f" "$scenarios/$s/expected/$f"; done
    for f in $(cd "$a" && ls *.png *.json 2>/dev/null); do cp "$a/$f" "$scenarios/$s/expected/$f"; done
    echo "$s: expected outputs written"
  else
    if [ ! -d "$scenarios/$s/expected" ]; then echo "$s: no expected/ folder"; ok=0; fi
    for f in $(cd "$scenarios/$s/expected" 2>/dev/null && ls); do
      if [ ! -f "$a/$f" ]; then echo "$s: the run did not produce $f"; ok=0
      elif ! cmp -s "$a/$f" "$scenarios/$s/expected/$f"; then
        echo "$s: $f differs from the recorded one ($a/$f)"
        case "$f" in *.log|*.json|status) diff "$scenarios/$s/expected/$f" "$a/$f" | head -20;; esac
        ok=0
      fi
    done
  fi
  if [ $ok = 1 ]; then passed=$((passed+1)); echo "$s: ok"
  else failed=$((failed+1)); sed 's/^/  stderr: /' "$a/stderr" | head -5; fi
done
echo "scenarios: $passed passed, $failed failed"
[ $failed = 0 ]
