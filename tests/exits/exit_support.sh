# SPDX-License-Identifier: MIT
# Sourced by the tests and tools that end the window program in its ways
# out. Needs $work (a folder of the caller's) and, for replay_once, a
# display (start_xvfb of tests/window/xvfb.sh).

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# make_recordings MIBO_SCRIPT SCORE_DAT DIR LENGTH_MS: DIR/beep.rec, a
# headless game that beeps once at 1 s (a key that means nothing) and is
# silent until LENGTH_MS, and DIR/diverged.rec, the same with the hash of
# its end changed, so that its replay diverges at the recording's end.
make_recordings() {
  local runner=$1 score=$2 dir=$3 length=$4
  mkdir -p "$dir/rec"
  cp "$score" "$dir/rec/score.dat"
  printf 'wait 1000\nkey x\nwait %d\n' $((length - 1000)) >"$dir/beep.txt"
  "$runner" --dir "$dir/rec" --record "$dir/beep.rec" "$dir/beep.txt" >/dev/null 2>"$dir/record.stderr" || {
    echo "FAIL: the recording could not be made: $(cat "$dir/record.stderr")" >&2
    return 1
  }
  python3 - "$dir/beep.rec" "$dir/diverged.rec" <<'PY'
import sys, zlib
data = open(sys.argv[1], "rb").read()
def varint(at):
    v = shift = 0
    while True:
        b = data[at]; at += 1
        v |= (b & 0x7F) << shift; shift += 7
        if not b & 0x80: return v, at
def put(v):
    out = bytearray()
    while v >= 0x80: out.append(v & 0x7F | 0x80); v >>= 7
    out.append(v); return bytes(out)
at = 8
_, at = varint(at)                     # format
n, at = varint(at); at += n            # program
_, at = varint(at)                     # start
n, at = varint(at); at += n            # backend
at += 4                                # the header's checksum
# The blocks, to the last: the end's, in a block of its own.
while True:
    start = at
    raw_n, at = varint(at)
    packed_n, at = varint(at)
    end_ms, at = varint(at)
    at += 4
    last_packed = data[at:at + packed_n]
    at += packed_n + 4
    if at >= len(data): break
body = bytearray(zlib.decompress(last_packed))
body[-1] ^= 0x55                       # the end's hash
packed = zlib.compress(bytes(body), 9)
fields = put(len(body)) + put(len(packed)) + put(end_ms)
fields += zlib.crc32(fields).to_bytes(4, "little")
out = data[:start] + fields + packed + zlib.crc32(packed).to_bytes(4, "little")
open(sys.argv[2], "wb").write(out)
PY
}

# replay_once MIBO FILE CAUSE AT_MS STDERR [LENGTH_MS]: replays FILE in the
# window; CAUSE (esc, term, hup, close: the window's close button) comes AT_MS after the window appeared, or
# (end, diverge) the replay is left to reach the recording's end at
# LENGTH_MS (8000 unless told) after the program started. Sets status (""
# when the program was still running a second after its cause, then
# killed) and latency_ms, from the cause to the end.
replay_once() {
  local mibo=$1 file=$2 cause=$3 at=$4 err=$5 length=${6:-8000}
  local started window= t0 deadline
  started=$(now_ms)
  "$mibo" --data-dir "$work/data" --replay "$file" </dev/null >/dev/null 2>"$err" &
  mibo_pid=$!
  deadline=$((started + 20000))
  while [ -z "$window" ] && [ "$(now_ms)" -lt "$deadline" ] && kill -0 "$mibo_pid" 2>/dev/null; do
    window=$(xdotool search --onlyvisible --pid "$mibo_pid" --name '^MIBO$' 2>/dev/null | head -1)
    [ -n "$window" ] || sleep 0.05
  done
  # No window: the cause still comes (a signal needs none), and Esc or a
  # close that cannot be given shows as a run that did not end.
  [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
  case $cause in
    end | diverge) t0=$((started + length)) ;;
    *)
      t0=$(($(now_ms) + at))
      while [ "$(now_ms)" -lt "$t0" ]; do sleep 0.01; done
      t0=$(now_ms)
      case $cause in
        esc) [ -n "$window" ] && xdotool key --window "$window" Escape 2>/dev/null ;;
        term) kill -TERM "$mibo_pid" ;;
        hup) kill -HUP "$mibo_pid" ;;
        close) [ -n "$window" ] && python3 "$(dirname "${BASH_SOURCE[0]}")/../window/close_window.py" "$window" ;;
      esac
      ;;
  esac
  # Ended within a second of its cause, or not at all.
  deadline=$((t0 + 1000))
  while kill -0 "$mibo_pid" 2>/dev/null && [ "$(now_ms)" -le "$deadline" ]; do sleep 0.01; done
  if kill -0 "$mibo_pid" 2>/dev/null && ! { wait_exited "$mibo_pid"; }; then
    status=
    latency_ms=$(($(now_ms) - t0))
    kill -KILL "$mibo_pid" 2>/dev/null
    wait "$mibo_pid" 2>/dev/null
  else
    wait "$mibo_pid"
    status=$?
    latency_ms=$(($(now_ms) - t0))
  fi
  mibo_pid=
}

# A process that has exited but is not yet reaped still answers kill -0.
wait_exited() {
  [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]
}
