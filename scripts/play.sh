#!/usr/bin/env bash
# Builds the game and starts it in the player's own data folder, where the
# Top 10 ("score.dat") lives between runs and rebuilds.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh"
build=${MIBO_BUILD:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo/build}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target mibo -j"$(nproc)" >/dev/null
data=${XDG_DATA_HOME:-$HOME/.local/share}/mibo
mkdir -p "$data"
[ -e "$data/score.dat" ] || cp "$src/data/score.dat" "$data/score.dat"
cd "$data"
exec "$build/mibo"
