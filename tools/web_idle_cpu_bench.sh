#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's figures, each beside a bare canvas page served by the same
# server in the same run: the size of its files, the time to its first
# frame on a first visit and on the next ones, and how much processor time
# Chromium's renderer takes and how often its threads wake while nobody
# plays (the game's main loop polling, idle).
#
#   tools/web_idle_cpu_bench.sh SITE_DIR [SECONDS]
#
# SITE_DIR is the page as scripts/web.sh builds it (its site/ folder).
# Builds nothing; needs Chromium, Node.js and npm (playwright-core is
# installed once into $MIBO_NODE_DIR, default ~/.cache/mibo/node). The
# page is served on loopback, on MIBO_HTTP_PORT or any free port.
set -eu
site=${1:?usage: web_idle_cpu_bench.sh SITE_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "$site" && pwd)
for f in index.html mibo.js mibo.wasm; do
  [ -f "$site/$f" ] || { echo "no $f in $site: build the page with scripts/web.sh" >&2; exit 1; }
done
for tool in node npm python3 gzip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
chromium=${MIBO_CHROMIUM:-$(command -v chromium || echo /usr/bin/chromium)}
[ -x "$chromium" ] || { echo "no Chromium at $chromium" >&2; exit 1; }

node_dir=${MIBO_NODE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mibo/node}
if [ ! -d "$node_dir/node_modules/playwright-core" ]; then
  mkdir -p "$node_dir"
  [ -f "$node_dir/package.json" ] || echo '{"private": true}' >"$node_dir/package.json"
  npm install --prefix "$node_dir" --no-audit --no-fund --silent playwright-core >&2
fi

size() { stat -c %s "$1"; }
gz() { gzip -9c "$1" | wc -c; }
printf 'mibo.wasm: %d bytes (%d gzipped)\n' "$(size "$site/mibo.wasm")" "$(gz "$site/mibo.wasm")"
printf 'mibo.js: %d bytes (%d gzipped)\n' "$(size "$site/mibo.js")" "$(gz "$site/mibo.js")"

work=$(mktemp -d "${TMPDIR:-/tmp}/mibo-web-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The page's files and, beside them, the bare page: a canvas of the game's
# size, enlarged as the page's, with one picture put into it at once.
mkdir "$work/site"
for f in "$site"/*; do ln -s "$f" "$work/site/"; done
cat >"$work/site/bare.html" <<'EOF'
<!doctype html>
<html><head><meta charset="utf-8"><title>bare</title>
<style>html, body { margin: 0; background: #000; } canvas { width: 1280px; height: 960px; image-rendering: pixelated; }</style>
</head><body><canvas id="c" width="640" height="480"></canvas>
<script>
  var c = document.getElementById('c').getContext('2d', {alpha: false});
  var img = c.createImageData(640, 480);
  for (var i = 0; i < img.data.length; i += 4) { img.data[i] = img.data[i + 1] = img.data[i + 2] = 170; img.data[i + 3] = 255; }
  c.putImageData(img, 0, 0);
  window.bareFirstFrameMs = performance.now();
  // bare.html?tick: a seconds clock's cost, a few pixels redrawn each second.
  if (location.search === '?tick') {
    var tick = function () {
      var s = new Date().getSeconds(), px = c.createImageData(70, 18);
      for (var i = 0; i < px.data.length; i += 4) { px.data[i] = px.data[i + 1] = px.data[i + 2] = s & 1 ? 0 : 255; px.data[i + 3] = 255; }
      c.putImageData(px, 85, 159);
      setTimeout(tick, 1001 - Date.now() % 1000);
    };
    tick();
  }
</script></body></html>
EOF
. "$(dirname "$0")/../tests/web/serve.sh"
serve_site "$work/site" "$work/server.log"
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

MIBO_URL=http://127.0.0.1:$port/ MIBO_BARE_URL=http://127.0.0.1:$port/bare.html MIBO_CHROMIUM=$chromium \
  MIBO_TICK_URL=http://127.0.0.1:$port/bare.html?tick \
  MIBO_SECONDS=$seconds MIBO_NODE_MODULES=$node_dir/node_modules node "$here/web_idle_cpu_bench.mjs"
