#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tools/tone_capture.py against captures made up here: the speaker's
square waves rendered for tones of known lengths, back to back or apart,
must be measured at exactly those lengths, and a capture that departs from
the tones expected must be refused."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import tone_capture  # noqa: E402


def render(tones):
    """Samples as the speaker renders them: (hz, samples) a tone, hz 0 silence."""
    out = []
    for hz, n in tones:
        if hz == 0:
            out += [0] * n
            continue
        step, phase = hz / 48000, 0.0
        for _ in range(n):
            out.append(3000 if phase < 0.5 else -3000)
            phase += step
            if phase >= 1:
                phase -= 1
    return out


class Lengths(unittest.TestCase):
    def test_measured_to_the_sample(self):
        up = [(1000 + 20 * i, 960 + (i * 7) % 5 - 2) for i in range(25)]
        down = [(1600 - 20 * i, 960 + (i * 3) % 5 - 2) for i in range(25)]
        cases = [
            ("a run of close tones, back to back", up),
            ("runs up and down with a silence between", up + [(0, 300)] + down),
            ("a tick shorter than its half-wave, alone", [(0, 50), (40, 480), (0, 50)]),
            ("clicks of a low tone, a silent sample apart", [(30, 1440), (0, 1), (30, 1441), (0, 1), (30, 1439)]),
            ("a beep, then a tick straight after", [(1000, 2400), (40, 481)]),
        ]
        for name, tones in cases:
            with self.subTest(name):
                sounding = [t for t in tones if t[0]]
                got = tone_capture.lengths(render(tones), [(hz, n / 48.0) for hz, n in sounding])
                self.assertEqual(got, [n for _, n in sounding])

    def test_later_tones_not_looked_at(self):
        got = tone_capture.lengths(render([(1000, 960), (0, 10), (40, 480)]), [(1000, 20)])
        self.assertEqual(got, [960])

    def test_departures_refused(self):
        cases = [
            ("another frequency", [(1000, 960)], [(1100, 20)]),
            ("tones out of order", [(1000, 960), (1020, 960)], [(1020, 20), (1000, 20)]),
            ("a change where none is expected", [(1000, 960), (1020, 960)], [(1000, 40)]),
            ("a change of frequency that never comes", [(1000, 950), (1000, 960)], [(1000, 20), (1020, 20)]),
        ]
        for name, tones, expected in cases:
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    tone_capture.lengths(render(tones), expected)

    def test_fewer_tones_heard(self):
        got = tone_capture.lengths(render([(1000, 960)]), [(1000, 20), (40, 10)])
        self.assertEqual(got, [960])


if __name__ == "__main__":
    unittest.main()
