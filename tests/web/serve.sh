# SPDX-License-Identifier: MIT
# Sourced by the page's test and its benchmark. serve_site SITE LOG serves
# the built page on loopback, on the port MIBO_HTTP_PORT names or else on
# any free one, and sets port and server (the server's process) once it
# answers.
serve_site() {
  port=${MIBO_HTTP_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$1" >"$2" 2>&1 &
  server=$!
  for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
    sleep 0.1
  done
}
