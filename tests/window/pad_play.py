#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Plays the game in its window with a game controller alone: the board is
read from screenshots as play_moves.py reads it, and every move is made
with the controller of pad_window (SDL's virtual joystick), fed through
its pipe: the pad walks the pointer square by square, A clicks. Along the
way the Top 10 is opened with A on its button and closed with B, the
controller is pulled out and plugged in again, and a short press of Start
quits nothing. At the end Start is held down until the game quits.

    pad_play.py WINDOW_ID PIPE MOVES PID [SHOTS_DIR]

Plays until a run of five has vanished or MOVES moves were made. Prints
one line a move and what it checked; status 0 when a run vanished and
every check held, 1 otherwise.
"""
import os
import subprocess
import sys
import time

import play_moves
from play_moves import EMPTY, Window, choose, settle

BOARD_X, BOARD_Y, SQUARE = 288, 84, 33
TOP10_RED = "aa0000"


def over_board(x, y):
    return BOARD_X < x <= BOARD_X + SQUARE * 9 - 1 and BOARD_Y < y <= BOARD_Y + SQUARE * 9 - 1


def centre(origin, i):
    return origin + SQUARE * i + SQUARE // 2


class Pad:
    """The controller, and where its steps take the pointer: the steps of
    mouse keys, from the pointer's start at (320, 240)."""

    def __init__(self, pipe):
        self.out = open(pipe, "w", buffering=1)
        self.x, self.y = 320, 240
        self.misses = 0

    def send(self, line):
        self.out.write(line + "\n")

    def tap(self, *buttons):
        """Buttons pressed together and let go: one step, or one click. A
        virtual joystick keeps no queue of changes, only its state: a press
        let go before SDL next looks at it is lost, as a real controller's
        is not. So a press is held 150 ms, well under the 350 ms after which
        a held direction repeats."""
        for b in buttons:
            self.send("down " + b)
        time.sleep(0.15)
        for b in reversed(buttons):
            self.send("up " + b)
        time.sleep(0.1)

    def step(self, dx, dy):
        buttons = []
        if dy:
            buttons.append("dpup" if dy < 0 else "dpdown")
        if dx:
            buttons.append("dpleft" if dx < 0 else "dpright")
        self.tap(*buttons)
        if over_board(self.x, self.y):
            i, j = (self.x - BOARD_X) // SQUARE, (self.y - BOARD_Y) // SQUARE
            self.x, self.y = centre(BOARD_X, i + dx), centre(BOARD_Y, j + dy)
        else:
            self.x, self.y = self.x + 8 * dx, self.y + 8 * dy
            if over_board(self.x, self.y):
                self.x = centre(BOARD_X, (self.x - BOARD_X) // SQUARE)
                self.y = centre(BOARD_Y, (self.y - BOARD_Y) // SQUARE)

    def to_square(self, i, j):
        while not over_board(self.x, self.y):
            self.step(1 if self.x <= BOARD_X else -1 if self.x > BOARD_X + 296 else 0,
                      1 if self.y <= BOARD_Y else -1 if self.y > BOARD_Y + 296 else 0)
        while True:
            ci, cj = (self.x - BOARD_X) // SQUARE, (self.y - BOARD_Y) // SQUARE
            if (ci, cj) == (i, j):
                return
            sign = lambda v: (v > 0) - (v < 0)
            self.step(sign(i - ci), sign(j - cj))

    def click_square(self, i, j, win):
        self.to_square(i, j)
        # Looked at before the click: a step the game did not take is made
        # again.
        time.sleep(0.1)
        if self.check(win):
            self.to_square(i, j)
        self.tap("a")

    def check(self, win):
        """Compares the pointer's place with the window's; counts the misses
        and takes the window's place."""
        seen = find_pointer(win)
        if seen and seen != (self.x, self.y):
            self.misses += 1
            print("pointer at %s, not at %s as stepped" % (seen, (self.x, self.y)), file=sys.stderr, flush=True)
            self.x, self.y = seen
            return True
        return False


# The game's pointer, as the window draws it: X black, . white; the tip is
# the pointer's place.
ARROW = ["X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X",
         "X........X", "X.....XXXXX"]
ARROW_PIXELS = [(dx, dy, "000000" if c == "X" else "ffffff")
                for dy, row in enumerate(ARROW) for dx, c in enumerate(row) if c in "X."]


def find_pointer(win):
    """Where the window shows the pointer, or None."""
    raw, width = win.screen()
    s = win.scale
    rows = []
    for y in range(480):
        line = raw[(y * s + s // 2) * width * 3:][:width * 3]
        rows.append(line if s == 1 else b"".join(line[(x * s + s // 2) * 3:][:3] for x in range(640)))
    # The arrow's widest row, black, eight white, black, is rare enough to
    # look for first.
    widest = b"\x00" * 3 + b"\xff" * 24 + b"\x00" * 3
    for y in range(9, 480 - 2):
        at = rows[y].find(widest)
        while at >= 0:
            x, top = at // 3, y - 9
            if at % 3 == 0 and all(rows[top + dy][(x + dx) * 3:(x + dx) * 3 + 3].hex() == c
                                   for dx, dy, c in ARROW_PIXELS):
                return x, top
            at = rows[y].find(widest, at + 1)
    return None


def red_pixels(win, l, t, r, b):
    """Pixels of the Top 10's red text in the box, sampled."""
    raw, width = win.screen()
    s = win.scale
    n = 0
    for y in range(t, b + 1):
        for x in range(l, r + 1):
            o = ((y * s + s // 2) * width + x * s + s // 2) * 3
            n += raw[o:o + 3].hex() == TOP10_RED
    return n


def save_shot(win, path):
    raw, width = win.screen()
    subprocess.run(["convert", "-size", "%dx%d" % (width, len(raw) // 3 // width), "-depth", "8",
                    "rgb:-", path], input=raw, check=False)


def wait_for(what, deadline_s, check):
    end = time.time() + deadline_s
    while time.time() < end:
        if check():
            return True
        time.sleep(0.2)
    print("not seen within %g s: %s" % (deadline_s, what), file=sys.stderr, flush=True)
    return False


def main():
    wid, pipe, moves, pid = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    shots = sys.argv[5] if len(sys.argv) > 5 else ""
    win = Window(wid)
    pad = Pad(pipe)
    ok = True
    board = win.board()
    made, runs, refused = 0, 0, set()
    while made < moves and runs == 0:
        pick = choose(board, refused)
        if pick is None:
            print("no move left", file=sys.stderr)
            return 1
        src, dst, colour = pick
        pad.click_square(*src, win)
        time.sleep(0.4)
        pad.click_square(*dst, win)
        after = settle(win, board)
        if after is None or (after[src] != EMPTY and after[dst] == EMPTY):
            refused.add((src, dst))
            print("not taken: %s -> %s" % (src, dst), file=sys.stderr, flush=True)
            if shots:
                save_shot(win, "%s/not-taken-%d.png" % (shots, len(refused)))
            pad.click_square(*src, win)
            time.sleep(1.5)
            board = win.board()
            continue
        made += 1
        figures = lambda b: sum(c != EMPTY for c in b.values())
        if figures(after) < figures(board):
            runs += 1
        print("move %d: %s -> %s, colour %s" % (made, src, dst, colour), flush=True)
        board = after
        refused.clear()

        if made == 1:
            # The Top 10 button (202..264 x 157..181): from square (0, 2),
            # whose middle is at y 166, two steps left. A opens the window,
            # B is its Cancel.
            pad.to_square(0, 2)
            pad.step(-1, 0)
            pad.step(-1, 0)
            pad.tap("a")
            # The window's title, its ten rows and its Cancel are red; the
            # board under it has no such red.
            top10_open = lambda: red_pixels(win, 330, 100, 550, 350) > 200
            opened = wait_for("the Top 10 opened by A", 5, top10_open)
            pad.tap("b")
            closed = wait_for("the Top 10 closed by B", 5, lambda: not top10_open())
            print("Top 10 opened by A: %s, closed by B: %s" % (opened, closed), flush=True)
            ok = ok and opened and closed
            time.sleep(1)
            board = win.board()
        if made == 2:
            # Pulled out and plugged in again; then a short press of Start,
            # which quits nothing.
            pad.send("unplug")
            time.sleep(0.5)
            pad.send("plug")
            time.sleep(0.5)
            pad.send("down start")
            time.sleep(0.4)
            pad.send("up start")
            time.sleep(1.5)
            try:
                os.kill(pid, 0)
                alive = True
            except OSError:
                alive = False
            print("controller plugged in again; a short Start quit nothing: %s" % alive, flush=True)
            ok = ok and alive
    print("runs vanished: %d" % runs, flush=True)
    print("pointer not where its steps took it: %d times" % pad.misses, flush=True)
    # Start held until the game has quit: the driver sends nothing after.
    pad.send("down start")
    return 0 if runs > 0 and ok else 1


if __name__ == "__main__":
    sys.exit(main())
