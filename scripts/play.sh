#!/usr/bin/env bash
# Builds the game and starts it; the options go to mibo (see mibo --help).
# The program keeps its Top 10 ("score.dat") in the player's own data
# folder, which it makes and seeds from the source tree's table itself.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh"
build=${MIBO_BUILD:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo/build}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target mibo -j"${MIBO_JOBS:-$(nproc)}" >/dev/null
exec "$build/mibo" "$@"
