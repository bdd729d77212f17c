#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window replay with a sound device (SDL's dummy driver) ends whatever
# its speaker is doing: a headless recording with one beep and then
# silence is replayed in the window and ended by Esc, by SIGTERM, by
# SIGHUP, by its window's close button and by its own end, and a copy with
# a changed checksum entry diverges; each ends within a second of its
# cause with its status (0, and 2 with the replay's message for the
# divergence), while the beep sounds, in the silence after it and once the
# sound device has been closed again.
#
#   tests/exits/replay_exits.sh MIBO MIBO_SCRIPT OUTDIR
#
# Needs Xvfb, xdotool and xwininfo.
set -u
mibo=${1:?usage: replay_exits.sh MIBO MIBO_SCRIPT OUTDIR}
runner=${2:?}
out=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/exit_support.sh"
for tool in Xvfb xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-exits.XXXXXX")
. "$here/../window/xvfb.sh"
trap stop_all EXIT
start_xvfb 161 199 "$work/xvfb.log" || { echo "FAIL: no virtual display" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER=dummy
mkdir "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The game's start, a key that means nothing (its beep at 1 s) and silence
# to 8 s; and the same with the end's checksum changed.
mkdir "$work/data"
cp "$here/../../data/score.dat" "$work/data/"
make_recordings "$runner" "$here/../../data/score.dat" "$work" 5000 || exit 1

# CAUSE AT_MS EXPECTED_STATUS [FILE]: starts the replay, waits until AT_MS
# after its window appeared, does CAUSE and waits for the end.
check() {
  local cause=$1 at=$2 expected=$3 file=${4:-$work/beep.rec}
  replay_once "$mibo" "$file" "$cause" "$at" "$work/$cause.stderr" 5000
  echo "$cause at $at ms: status $status after ${latency_ms} ms"
  if [ -z "$status" ]; then
    fail "$cause at $at ms: still running a second after it"
  elif [ "$status" != "$expected" ]; then
    fail "$cause at $at ms: status $status, not $expected: $(cat "$work/$cause.stderr")"
  fi
}
# The speaker sounding (the beep lasts 0.1 s), quiet with its device open,
# and quiet with the device closed (2 s after the beep).
check esc 850 0
check esc 1800 0
check esc 3500 0
check term 1800 0
check term 3500 0
check hup 3500 0
check close 1800 0
check end 0 0
check diverge 0 2 "$work/diverged.rec"
grep -q "the replay diverged" "$work/diverge.stderr" ||
  fail "the divergence said nothing of it: $(cat "$work/diverge.stderr")"
cp "$work"/*.stderr "$out"/ 2>/dev/null
[ "$failures" -eq 0 ] && echo "PASS" || { echo "$failures failures" >&2; exit 1; }
