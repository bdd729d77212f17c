#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's speaker as heard: captures what SDL's disk audio driver
writes and measures each tone in it.

    tone_capture.py record FIFO FILE
        makes FIFO (a named pipe, for SDL_DISKAUDIOFILE) and appends all
        that comes through it to FILE until killed. The disk driver starts
        its file afresh on each opening of the device; the pipe's reader
        keeps every opening's samples, one after the other.

    tone_capture.py measure FILE [--within MS] HZ:MS...
        the tones expected, in order (HZ:MSxN for N alike); FILE holds the
        samples (signed 16 bits, one channel, 48000 a second). Prints one
        line a tone, "HZ MS measured_ms error_ms", then the worst error; a
        capture that does not hold the tones in that order is an error
        (status 2), and so is (status 1) a tone whose length is more than
        MS off with --within. Tones after the last one expected are not
        looked at.

The speaker plays a tone as a square wave that starts at the top of its
first half-wave and runs on until the next change, one channel, and is
silent (zero) between tones. Tones that follow each other with no silent
sample between are told apart by the wave: each one's samples are those
the speaker renders for its frequency from its start, so the start of the
next one is the sample from which the next frequency's wave matches.
"""
import array
import os
import signal
import sys

RATE = 48000


def record(fifo, path):
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    # Open for reading and writing: a reader that is also a writer never
    # sees the end of the pipe when the driver closes its end.
    fd = os.open(fifo, os.O_RDWR)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(path, "ab", buffering=0) as out:
        while True:
            chunk = os.read(fd, 1 << 16)
            if chunk:
                out.write(chunk)


def matching(signs, hz, start, end):
    """How many samples from start on (up to end) match a tone of hz started
    there, its signs computed as the speaker computes them."""
    step = hz / RATE
    phase = 0.0
    n = 0
    for k in range(start, end):
        if signs[k] != (1 if phase < 0.5 else -1):
            break
        n += 1
        phase += step
        if phase >= 1:
            phase -= 1
    return n


def sounding_runs(signs):
    runs, i, n = [], 0, len(signs)
    while i < n:
        if signs[i] == 0:
            i += 1
            continue
        j = i
        while j < n and signs[j] != 0:
            j += 1
        runs.append((i, j))
        i = j
    return runs


def parse_expected(args):
    tones = []
    for a in args:
        hz, rest = a.split(":")
        ms, _, count = rest.partition("x")
        tones += [(int(hz), float(ms))] * (int(count) if count else 1)
    return tones


def lengths(samples, expected):
    """The samples each expected tone lasted, in order; raises ValueError
    where the capture departs from the tones expected."""
    signs = [(s > 0) - (s < 0) for s in samples]
    got = []
    t = 0
    for start, end in sounding_runs(signs):
        pos = start
        while t < len(expected):
            hz = expected[t][0]
            m = pos + matching(signs, hz, pos, end)
            if m == pos:
                raise ValueError("tone %d (%d Hz) is not at sample %d" % (t + 1, hz, pos))
            if m == end:
                got.append(end - pos)
                t += 1
                break
            if t + 1 == len(expected):
                raise ValueError("tone %d (%d Hz) changes at sample %d with no tone left to come" % (t + 1, hz, m))
            # The next tone starts at or before the first sample that departs
            # from this one; two close frequencies may keep in step for a
            # good many half-waves before they part.
            nxt = expected[t + 1][0]
            reach = 40 * (RATE // (2 * nxt) + 1)
            best, best_len = None, 0
            for b in range(max(pos + 1, m - reach), m + 1):
                n = matching(signs, nxt, b, end)
                if n > best_len:
                    best, best_len = b, n
            if best is None or best_len < min(end - best, m + 1 - best):
                raise ValueError("tone %d (%d Hz) does not follow tone %d at sample %d" % (t + 2, nxt, t + 1, m))
            got.append(best - pos)
            pos = best
            t += 1
        if t == len(expected):
            break
    return got


def measure(path, args):
    within = None
    if args[:1] == ["--within"]:
        within = float(args[1])
        args = args[2:]
    expected = parse_expected(args)
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    try:
        got = lengths(samples, expected)
    except ValueError as e:
        signs = [(s > 0) - (s < 0) for s in samples]
        runs = sounding_runs(signs)
        print("capture: %s; its %d sounding stretches (ms): %s" % (
            e, len(runs), " ".join("%.2f" % ((b - a) * 1000.0 / RATE) for a, b in runs[:40])))
        return 2
    worst = 0.0
    for (hz, ms), n in zip(expected, got):
        err = n * 1000.0 / RATE - ms
        worst = max(worst, abs(err))
        print("%d %g %.3f %+.3f" % (hz, ms, n * 1000.0 / RATE, err))
    if len(got) < len(expected):
        print("capture: %d of %d tones heard" % (len(got), len(expected)))
        return 2
    print("worst error %.3f ms over %d tones" % (worst, len(got)))
    return 1 if within is not None and worst > within else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "measure":
        return measure(sys.argv[2], sys.argv[3:])
    print(__doc__, file=sys.stderr)
    return 64


if __name__ == "__main__":
    sys.exit(main())
