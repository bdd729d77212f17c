#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and starts it; the options go to mibo (see mibo --help).
# The program keeps its Top 10 ("score.dat") in the player's own data
# folder, which it makes and seeds from the source tree's table itself.
# The build lies in $MIBO_BUILD_ROOT/build (default ~/.cache/mibo/build).
set -eu
for old in MIBO_BUILD MIBO_WEB_BUILD; do
  if [ -n "${!old:-}" ]; then
    echo "$(basename "$0"): $old is no longer read: set MIBO_BUILD_ROOT (builds go under it)" >&2
    exit 2
  fi
done
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh"
root=${MIBO_BUILD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo}
build=$root/build
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target mibo -j"${MIBO_JOBS:-$(nproc)}" >/dev/null
exec "$build/mibo" "$@"
