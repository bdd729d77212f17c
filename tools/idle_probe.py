#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The processor time and the wakeups of running processes over a stretch.

    idle_probe.py SECONDS NAME=PID...

Prints one line a process: "NAME: X.XX% of one core, N wakeups a second
(T threads)". Every thread counts, those that come and go during the
stretch too: the threads are looked at every 10 ms and each one's last
figures kept (a thread that lives less than that may be missed). The time
is the scheduler's (schedstat), the wakeups its context switches, the
voluntary and the forced.
"""
import os
import sys
import time


def threads(pid):
    out = {}
    base = "/proc/%d/task" % pid
    try:
        tids = os.listdir(base)
    except OSError:
        return out
    for tid in tids:
        try:
            with open("%s/%s/schedstat" % (base, tid)) as f:
                ns = int(f.read().split()[0])
            sw = 0
            with open("%s/%s/status" % (base, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        sw += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            continue
        out[tid] = (ns, sw)
    return out


def main():
    seconds = float(sys.argv[1])
    procs = []
    for a in sys.argv[2:]:
        name, pid = a.rsplit("=", 1)
        procs.append((name, int(pid)))
    first = {pid: threads(pid) for _, pid in procs}
    last = {pid: dict(first[pid]) for _, pid in procs}
    t0 = time.monotonic()
    end = t0 + seconds
    while time.monotonic() < end:
        time.sleep(0.01)
        for _, pid in procs:
            last[pid].update(threads(pid))
    t1 = time.monotonic()
    for name, pid in procs:
        if not os.path.exists("/proc/%d" % pid):
            print("%s: ended during the stretch" % name)
            continue
        ns = sum(v[0] - first[pid].get(t, (0, 0))[0] for t, v in last[pid].items())
        sw = sum(v[1] - first[pid].get(t, (0, 0))[1] for t, v in last[pid].items())
        print("%s: %.2f%% of one core, %.1f wakeups a second (%d threads at the end)" % (
            name, 100.0 * ns / ((t1 - t0) * 1e9), sw / (t1 - t0), len(threads(pid))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
