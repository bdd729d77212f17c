# SPDX-License-Identifier: MIT
# Waits for a state instead of sleeping, for the scripts that run the
# window program (sourced by xvfb.sh). Each polls its condition every 20 ms
# until it holds or its deadline passes; none sleeps longer than it must.
#
#   wait_until SECONDS COMMAND [ARG...]
#       runs COMMAND until it succeeds: 0, or 1 when SECONDS went by first.
#   wait_file SECONDS FILE          FILE is there and not empty
#   wait_gone SECONDS PID           process PID (a child) has ended; sets
#                                   status to its exit status (empty if not)
#   wait_shows SECONDS WINDOW PICTURE [--pointer X,Y] [L,T,R,B ...]
#       the game's picture in WINDOW shows in each region (game pixels,
#       the board and the score when none is named) what the 640 x 480
#       PICTURE (a headless shot) shows there, but for the game's arrow
#       where --pointer says the pointer is; the window's last picture is
#       left as PICTURE's name with .window.png when it never did.
#   game_shot WINDOW FILE           the game's 640 x 480 picture as WINDOW
#                                   shows it, into FILE (a PNG)
#   wait_pixel SECONDS WINDOW X Y RRGGBB
#       game pixel (X, Y) of WINDOW's picture has that colour.
wait_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wait_until() {
  local seconds=$1
  shift
  local deadline=$(($(date +%s%N) + ${seconds%.*} * 1000000000))
  case $seconds in *.*) deadline=$((deadline + 10#$(printf '%-9s' "${seconds#*.}" | tr ' ' 0))) ;; esac
  while :; do
    "$@" && return 0
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

wait_file() { wait_until "$1" test -s "$2"; }

wait_gone() {
  local seconds=$1 pid=$2
  status=
  if wait_until "$seconds" eval '! kill -0 '"$pid"' 2>/dev/null'; then
    wait "$pid" 2>/dev/null
    status=$?
    return 0
  fi
  return 1
}

wait_shows() {
  local seconds=$1 window=$2 picture=$3
  shift 3
  python3 "$wait_here/xshot.py" wait "$window" "$picture" "$seconds" "$@"
}

wait_pixel() {
  python3 "$wait_here/xshot.py" pixel "$2" "$1" "$3" "$4" "$5"
}

game_shot() {
  python3 "$wait_here/xshot.py" shot "$1" "$2"
}
