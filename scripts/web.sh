#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game for a web page with Emscripten, into $MIBO_BUILD_ROOT/web
# (default ~/.cache/mibo/web); the page lies in its site/ folder.
#
#   scripts/web.sh            build
#   scripts/web.sh serve      build, then serve it on http://localhost:8000/
#                             (PORT=... for another port)
set -eu
for old in MIBO_BUILD MIBO_WEB_BUILD; do
  if [ -n "${!old:-}" ]; then
    echo "$(basename "$0"): $old is no longer read: set MIBO_BUILD_ROOT (builds go under it)" >&2
    exit 2
  fi
done
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/deps.sh" web
root=${MIBO_BUILD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo}
build=$root/web
# Emscripten's own tools (run by node) look for their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$src" -B "$build" -DMIBO_WEB=ON -DMIBO_WITH_SDL=OFF -DMIBO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${MIBO_JOBS:-$(nproc)}"
echo "The page: $build/site"
if [ "${1:-}" = serve ]; then
  port=${PORT:-8000}
  echo "Serving on http://localhost:$port/ (Ctrl+C ends)"
  cd "$build/site"
  exec python3 -m http.server "$port" --bind 127.0.0.1
fi
