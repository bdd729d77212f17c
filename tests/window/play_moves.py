#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Plays real moves in the game's window on a virtual display, as a player
would: reads the board from a screenshot, picks a move that builds towards a
run of five along a row or a column, clicks the figure and then its new
square, and waits until the board is still again.

    play_moves.py WINDOW_ID MOVES
    play_moves.py WINDOW_ID click X Y     one click on game pixel (X, Y)

Prints one line a move ("move N: (i, j) -> (k, l), color rrggbb") and at the
end the number of runs it saw vanish. Status 0 when MOVES moves were made
and at least one run vanished; 1 otherwise.
"""
import collections
import subprocess
import sys
import time

EMPTY = "aaaaaa"          # a vacant square's colour (light grey) at its centre
IMMOVABLE = {"000000", "555555"}  # what a black figure may show
WHITE = "ffffff"          # counts as every colour in a run


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


class Window:
    def __init__(self, wid):
        self.wid = wid
        info = run("xwininfo", "-id", wid).decode()
        field = lambda name: int(next(l.split(":")[1] for l in info.splitlines()
                                      if l.strip().startswith(name)).split()[0])
        self.x, self.y = field("Absolute upper-left X"), field("Absolute upper-left Y")
        w, h = field("Width"), field("Height")
        self.scale = min(w // 640, h // 480)
        self.ox = self.x + (w - 640 * self.scale) // 2
        self.oy = self.y + (h - 480 * self.scale) // 2

    def screen(self):
        """The 640 x 480 picture, one rrggbb string a pixel (sampled)."""
        xwd = run("xwd", "-root", "-silent")
        s = self.scale
        raw = subprocess.run(
            ["convert", "xwd:-", "-crop", "%dx%d+%d+%d" % (640 * s, 480 * s, self.ox, self.oy),
             "-depth", "8", "rgb:-"], input=xwd, check=True, capture_output=True).stdout
        return raw, 640 * s

    def board(self):
        raw, width = self.screen()
        s = self.scale
        b = {}
        for i in range(9):
            for j in range(9):
                x, y = (33 * i + 304) * s + s // 2, (33 * j + 100) * s + s // 2
                o = (y * width + x) * 3
                b[i, j] = raw[o:o + 3].hex()
        return b

    def click(self, gx, gy):
        s = self.scale
        x, y = self.ox + gx * s + s // 2, self.oy + gy * s + s // 2
        run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.05)
        run("xdotool", "mousedown", "1")
        time.sleep(0.1)
        run("xdotool", "mouseup", "1")

    def square(self, i, j):
        self.click(33 * i + 304, 33 * j + 100)


def reachable(board, start):
    seen, todo = {start}, collections.deque([start])
    while todo:
        i, j = todo.popleft()
        for n in ((i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)):
            if n in board and n not in seen and board[n] == EMPTY:
                seen.add(n)
                todo.append(n)
    seen.discard(start)
    return seen


def windows_of_five():
    for j in range(9):
        for i in range(5):
            yield [(i + k, j) for k in range(5)]
    for i in range(9):
        for j in range(5):
            yield [(i, j + k) for k in range(5)]


def choose(board, refused):
    """The move that fills the fullest stretch of five of one colour."""
    best = None
    for cells in windows_of_five():
        colours = {board[c] for c in cells} - {EMPTY, WHITE}
        if len(colours) != 1:
            continue
        colour = colours.pop()
        if colour in IMMOVABLE:
            continue
        have = sum(board[c] != EMPTY for c in cells)
        holes = [c for c in cells if board[c] == EMPTY]
        for src, col in board.items():
            if col != colour or src in cells:
                continue
            ways = reachable(board, src) & set(holes)
            for dst in sorted(ways):
                if (src, dst) in refused:
                    continue
                score = have
                if best is None or score > best[0]:
                    best = (score, src, dst, colour)
    if best:
        return best[1:]
    # Nothing builds a run: any movable figure to any square it reaches.
    for src, col in sorted(board.items()):
        if col in (EMPTY,) or col in IMMOVABLE:
            continue
        for dst in sorted(reachable(board, src)):
            if (src, dst) not in refused:
                return src, dst, col
    return None


def settle(win, before):
    """Waits until the board has changed and then stays the same."""
    deadline = time.time() + 15
    last = None
    time.sleep(1.2)
    while time.time() < deadline:
        b = win.board()
        if b == last and b != before:
            return b
        last = b
        time.sleep(0.6)
    return last


def main():
    wid = sys.argv[1]
    win = Window(wid)
    if sys.argv[2] == "click":
        win.click(int(sys.argv[3]), int(sys.argv[4]))
        return 0
    moves = int(sys.argv[2])
    board = win.board()
    made, runs, refused = 0, 0, set()
    while made < moves:
        pick = choose(board, refused)
        if pick is None:
            print("no move left", file=sys.stderr)
            return 1
        src, dst, colour = pick
        win.square(*src)
        time.sleep(0.5)
        win.square(*dst)
        after = settle(win, board)
        # Not made when the figure is still on its square and its target is
        # still vacant: a selected figure's blinking eyes change the picture
        # too, and a square it cannot reach leaves it selected where it
        # was. (A move made may bring a new figure onto the square it
        # left, but then its target holds it.)
        if after is None or (after[src] != EMPTY and after[dst] == EMPTY):
            refused.add((src, dst))
            print("not taken: %s -> %s" % (src, dst), file=sys.stderr, flush=True)
            # The click on the figure once more lets it go.
            win.square(*src)
            time.sleep(1.5)
            board = win.board()
            continue
        made += 1
        figures = lambda b: sum(c != EMPTY for c in b.values())
        # A move that made a run leaves fewer figures than before it.
        if figures(after) < figures(board):
            runs += 1
        print("move %d: %s -> %s, colour %s" % (made, src, dst, colour), flush=True)
        board = after
        refused.clear()
    print("runs vanished: %d" % runs)
    return 0 if runs > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
