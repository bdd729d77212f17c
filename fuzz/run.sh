#!/bin/sh
# SPDX-License-Identifier: MIT
# A short fuzzing run for the tests: FUZZER SECONDS CORPUS WORKDIR. New
# inputs go to WORKDIR (emptied first), never to the corpus kept in the
# repository; a crash's input is left in WORKDIR as crash-*.
set -eu
fuzzer=$1 seconds=$2 corpus=$3 work=$4
rm -rf "$work"
mkdir -p "$work/new"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/new" "$corpus"
