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
start_xvfb() {
  local first=$1 last=$2 log=$3 n
  if [ -n "${MIBO_XVFB_DISPLAYS:-}" ]; then read -r first last <<<"$MIBO_XVFB_DISPLAYS"; fi
  xvfb_pid=
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      # The display answering is ours only when the lock file the server
      # writes names our Xvfb: another server that won the race answers
      # too, and may go away with its own test.
      if xwininfo -root -display ":$n" >/dev/null 2>&1 &&
         [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        export DISPLAY=":$n"
        unset WAYLAND_DISPLAY SDL_VIDEODRIVER
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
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
