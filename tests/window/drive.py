#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Plays a mibo-script script in the game's window on a virtual display, at
the real pace, and compares the window with the headless machine's pictures
of the same script at the same moments.

    drive.py WINDOW_ID ANCHOR SCRIPT HEADLESS_DIR OUT_DIR [REGION ...]

The window was started with MIBO_START="MOMENT@ANCHOR" (ANCHOR the system's
real time, as `date +%s.%N` prints it), and mibo-script ran SCRIPT from
--start MOMENT into HEADLESS_DIR. Each line is carried out when it comes
due, ANCHOR + its time in the script: move, down, up, rdown, rup, click,
key and type through xdotool; `shot NAME` waits, until the next line comes
due (3 s at the most), for the window's picture to show in every REGION
("L,T,R,B" in game pixels; the board and the score unless told) what
HEADLESS_DIR/NAME shows there; `dump` lines are left to the headless
machine. Prints a line for each shot; status 1 when a shot never matched
(its last picture is left in OUT_DIR as NAME), 2 for a script it cannot play.
"""
import os
import subprocess
import sys
import time

import xshot

DEFAULT_REGIONS = [(286, 82, 588, 384), (208, 112, 260, 124)]
KEYS = {"enter": "Return", "backspace": "BackSpace", "esc": "Escape", "tab": "Tab",
        "space": "space", "hash": "numbersign", "up": "Up", "down": "Down", "left": "Left",
        "right": "Right", "home": "Home", "end": "End", "pgup": "Prior", "pgdn": "Next",
        "ins": "Insert", "del": "Delete", "kp.": "KP_Decimal"}


def keysym(name):
    mods = []
    while "+" in name[:-1]:
        mod, name = name.split("+", 1)
        mods.append({"ctrl": "ctrl", "shift": "shift"}[mod])
    if name in KEYS:
        sym = KEYS[name]
    elif name.startswith("kp") and name[2:].isdigit():
        sym = "KP_" + name[2:]
    elif len(name) >= 2 and name[0] == "f" and name[1:].isdigit():
        sym = name.upper()
    elif len(name) == 1:
        sym = name
    else:
        raise ValueError("no key " + name)
    return "+".join(mods + [sym])


def timeline(path):
    """(due ms, words, line number) of each line that does something."""
    t, lines = 0, []
    for n, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if line.lstrip().startswith("#"):
            continue
        cut = line.find(" #")
        if cut >= 0:
            line = line[:cut]
        words = line.split()
        if not words:
            continue
        if words[0] == "wait":
            t += int(words[1])
        elif words[0] == "click":
            lines.append((t, ["move"] + words[1:3], n))
            lines.append((t, ["down"], n))
            lines.append((t + 50, ["up"], n))
            t += 50  # a click takes its 50 ms of the timeline
        elif words[0] == "type":
            lines.append((t, ["type", line.split(None, 1)[1].rstrip()], n))
        else:
            lines.append((t, words, n))
    lines.sort(key=lambda l: l[0])
    return lines


def main(argv):
    if len(argv) < 6:
        sys.exit(__doc__)
    wid, anchor, script, headless, out = argv[1], float(argv[2]), argv[3], argv[4], argv[5]
    regions = [tuple(map(int, r.split(","))) for r in argv[6:]] or DEFAULT_REGIONS
    win = xshot.Window(wid)
    lines = timeline(script)
    failures = 0
    # The game's pointer starts in the middle of the screen; the system's
    # is put there too, so that the window's does not stand elsewhere.
    pointer = (320, 240)
    win.move(*pointer)

    def until(ms):
        left = anchor + ms / 1000 - time.time()
        if left > 0:
            time.sleep(left)

    for k, (due, words, n) in enumerate(lines):
        until(due)
        cmd = words[0]
        try:
            if cmd == "move":
                pointer = (int(words[1]), int(words[2]))
                win.move(*pointer)
            elif cmd in ("down", "up", "rdown", "rup"):
                button = "3" if cmd.startswith("r") else "1"
                xshot.run("xdotool", "mousedown" if cmd.endswith("down") else "mouseup", button)
            elif cmd == "key":
                xshot.run("xdotool", "key", *[keysym(w) for w in words[1:]])
            elif cmd == "type":
                xshot.run("xdotool", "type", "--delay", "20", words[1])
            elif cmd == "shot":
                nxt = next((l[0] for l in lines[k + 1:] if l[1][0] not in ("shot", "dump")), None)
                limit = due + 3000 if nxt is None else min(due + 3000, nxt - 20)
                want = xshot.Picture.load(os.path.join(headless, words[1]))
                got, at = win.wait_for_regions(want, regions, anchor + limit / 1000, pointer)
                if at is None:
                    failures += 1
                    got.save(os.path.join(out, words[1]))
                    print("FAIL: %s (line %d, %d ms): the window never showed the headless picture; "
                          "last at %s" % (words[1], n, due, os.path.join(out, words[1])))
                else:
                    print("%s (line %d): the headless picture %+d ms after its time"
                          % (words[1], n, round((at - anchor) * 1000 - due)))
            elif cmd == "dump":
                pass
            else:
                raise ValueError("%s is not a line the driver plays" % cmd)
        except ValueError as e:
            print("drive.py: %s: line %d: %s" % (script, n, e), file=sys.stderr)
            return 2
        sys.stdout.flush()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
