# SPDX-License-Identifier: MIT
# Sourced by the scripts that run the window program on a virtual display,
# once they have made their $work folder.
#
# stop_all (for trap ... EXIT) ends the game ($mibo_pid) and the display and
# removes $work.
#
#   start_xvfb FIRST LAST LOG
#
# starts Xvfb on the first free display number from FIRST to LAST (taking
# the next one when another server wins the race), waits until it answers,
# and sets xvfb_pid and exports DISPLAY. Returns 1 when none could start.
# The screen is 1024x768 unless XVFB_SCREEN names another (WxHxDEPTH).
# MIBO_XVFB_DISPLAYS="FIRST LAST" puts another range in place of the
# caller's, for a machine whose display numbers are shared out.
#
# XVFB_OPTIONS adds options to the server's command line: -noreset keeps
# it from starting afresh each time its last client leaves, when a client
# that connects meanwhile (a window manager) is refused ("Failed to open
# the display").
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

start_xvfb() {
  local first=$1 last=$2 log=$3 n
  if [ -n "${MIBO_XVFB_DISPLAYS:-}" ]; then read -r first last <<<"$MIBO_XVFB_DISPLAYS"; fi
  xvfb_pid=
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp ${XVFB_OPTIONS:-} >"$log" 2>&1 &
    xvfb_pid=$!
    # The display answering is ours only when the lock file the server
    # writes names our Xvfb: another server that won the race answers too,
    # and may go away with its own test.
    xvfb_answer=
    xvfb_ready() {
      if xwininfo -root -display ":$n" >/dev/null 2>&1 &&
         [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        xvfb_answer=ours
      elif ! kill -0 "$xvfb_pid" 2>/dev/null; then
        xvfb_answer=ended
      fi
      [ -n "$xvfb_answer" ]
    }
    wait_until 20 xvfb_ready
    if [ "$xvfb_answer" = ours ]; then
      export DISPLAY=":$n"
      unset WAYLAND_DISPLAY SDL_VIDEODRIVER
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  return 1
}

xvfb_pid=
mibo_pid=
stop_all() {
  [ -n "$mibo_pid" ] && kill "$mibo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# Where the game's picture lies in window $1: sets wx, wy (the window's
# corner on the screen), ww, wh (its size) and scale, the whole factor the
# picture is drawn at, centred in the window. Fails when the window is
# smaller than the picture.
window_geometry() {
  local geometry
  geometry=$(xwininfo -id "$1")
  field() { echo "$geometry" | sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p"; }
  wx=$(field "Absolute upper-left X")
  wy=$(field "Absolute upper-left Y")
  ww=$(field "Width")
  wh=$(field "Height")
  scale=$((ww / 640 < wh / 480 ? ww / 640 : wh / 480))
  if [ "$scale" -lt 1 ]; then
    echo "FAIL: the window (${ww}x$wh) is smaller than the picture" >&2
    return 1
  fi
}

# Waits for the program started as $mibo_pid to end, for up to $1 tenths of
# a second (100 unless told): sets status, empty if it did not end.
await_end() {
  local t=${1:-100}
  if wait_gone "$((t / 10)).$((t % 10))" "$mibo_pid"; then mibo_pid=; fi
}

# The moment the game's clock starts for a fixed start: MIBO_START is set
# to MOMENT@NOW (see sdl_backend.h), and anchor to NOW, the system's time
# in seconds as drive.py and the waits take it.
fixed_start() {  # MOMENT
  anchor=$(date +%s.%N)
  export MIBO_START="$1@$anchor"
}
