#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Timing figures of the window program under a virtual display: how soon
# the first picture of the start screen is shown, and how close the game's
# waits and the trace of a path search come to their lengths.
#
#   tools/window_bench.sh BUILD_DIR
#
# BUILD_DIR holds window_bench (built with the window backend). Needs Xvfb
# and xwininfo. Builds nothing; prints the figures.
set -u

build=${1:?usage: window_bench.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
bench="$(cd "$build" && pwd)/window_bench"
[ -x "$bench" ] || { echo "no window_bench in $build" >&2; exit 1; }
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-bench.XXXXXX")
. "$here/../tests/window/xvfb.sh"
trap stop_all EXIT
start_xvfb 161 230 "$work/xvfb.log" ||
  { echo "no virtual display could be started" >&2; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cp "$here/../data/score.dat" "$work/score.dat"

# The start, five times: the first one pays for the cold caches.
for n in 1 2 3 4 5; do
  (cd "$work" && "$bench" start 2>/dev/null) | sed "s/^/start $n: /"
done
(cd "$work" && "$bench" waits 2>/dev/null)
