#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the game's board from a screenshot of its window, for the test of
the installed program, as a player's eye would: each occupied square shows
its figure's colour in its head, an empty one the light grey of the board.

  board.py read SHOT LEFT TOP SCALE
      the board, nine lines of nine squares: '.' empty, else the head's
      colour as rrggbb. LEFT, TOP: where the game's pixel (0, 0) is in the
      shot; SCALE: how many shot pixels one game pixel takes.
  board.py move SHOT LEFT TOP SCALE
      a move a player could make: "I J K L COLOUR", the figure on square
      (I, J) (columns and rows from 0) and a vacant square (K, L) that a
      path of vacant squares reaches from it; status 1 when there is none.
  board.py count SHOT LEFT TOP SCALE
      how many squares are occupied.
  board.py check BEFORE AFTER LEFT TOP SCALE I J K L
      whether AFTER shows what the move of the figure on (I, J) to (K, L)
      makes of the board in BEFORE: either the figure stands on (K, L),
      (I, J) is vacant unless a new figure came there, every other figure
      stays, and three new figures (or as many as there were vacant
      squares, when fewer) came onto vacant squares; or the move completed
      a line, and five or more figures in a line through (K, L), all of the
      mover's colour or white, vanished with the mover and nothing else
      changed. Prints what it saw; status 1 when AFTER shows neither.
  board.py pixel SHOT X Y
      the colour of shot pixel (X, Y), rrggbb.
"""
import collections
import subprocess
import sys

EMPTY = "aaaaaa"    # light grey, the face of an empty square
BLACK = "000000"    # the black figure, which never moves
WHITE = "ffffff"    # the white figure, which goes with every colour


def load(path):
    """The shot as (width, height, rgb bytes), through ImageMagick."""
    ppm = subprocess.run(["convert", path, "-strip", "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    # P6, width, height, maxval, one blank, then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"board.py: {path} did not convert to an 8-bit PPM")
    return int(fields[1]), int(fields[2]), ppm[at + 1:]


def colour(shot, x, y):
    w, h, rgb = shot
    if not (0 <= x < w and 0 <= y < h):
        sys.exit(f"board.py: pixel ({x}, {y}) is outside the {w} x {h} shot")
    i = (y * w + x) * 3
    return rgb[i:i + 3].hex()


def head(shot, left, top, scale, i, j):
    """The colour in the head of the figure on square (i, j): 6 pixels above
    its centre (33i + 305, 33j + 102), clear of its eyes, nose and muzzle."""
    gx, gy = 33 * i + 305, 33 * j + 102 - 6
    return colour(shot, left + gx * scale + scale // 2, top + gy * scale + scale // 2)


def board(shot, left, top, scale):
    return [[head(shot, left, top, scale, i, j) for i in range(9)] for j in range(9)]


def reachable(b, i, j):
    """The vacant squares a path of vacant squares, each next to the one
    before across or down, leads to from (i, j)."""
    seen, todo = {(i, j)}, collections.deque([(i, j)])
    while todo:
        x, y = todo.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < 9 and 0 <= ny < 9 and (nx, ny) not in seen and b[ny][nx] == EMPTY:
                seen.add((nx, ny))
                todo.append((nx, ny))
    seen.discard((i, j))
    return seen


def in_one_line(squares, k, l):
    """Whether the squares lie on one row, column or diagonal through
    (k, l)."""
    return any(all(pred(i, j) for i, j in squares) for pred in (
        lambda i, j: j == l, lambda i, j: i == k,
        lambda i, j: i - k == j - l, lambda i, j: i - k == l - j))


def check(before, after, i, j, k, l):
    """What became of the move (i, j) -> (k, l): (True, text) when the
    boards before and after it show one of the two outcomes a move has."""
    colour = before[j][i]
    if colour in (EMPTY, BLACK) or before[l][k] != EMPTY:
        return False, f"({i}, {j}) -> ({k}, {l}) is no move on the board before"
    expect = [row[:] for row in before]
    expect[j][i], expect[l][k] = EMPTY, colour
    squares = [(x, y) for y in range(9) for x in range(9)]
    gone = [(x, y) for x, y in squares if expect[y][x] != EMPTY and after[y][x] != expect[y][x]]
    came = [(x, y) for x, y in squares if expect[y][x] == EMPTY and after[y][x] != EMPTY]
    vacant = sum(expect[y][x] == EMPTY for x, y in squares)
    if not gone:
        if len(came) == min(3, vacant):
            return True, f"the {colour} figure moved to ({k}, {l}); new figures came on {came}"
        return False, f"the figure moved, but {len(came)} new figures came, not {min(3, vacant)}: {came}"
    if (not came and len(gone) >= 5 and (k, l) in gone and in_one_line(gone, k, l)
            and all(after[y][x] == EMPTY and expect[y][x] in (colour, WHITE) for x, y in gone)):
        return True, f"a line of {len(gone)} through ({k}, {l}) vanished: {gone}"
    return False, f"figures changed or vanished on {gone}, figures came on {came}"


def main(argv):
    if len(argv) == 5 and argv[1] == "pixel":
        print(colour(load(argv[2]), int(argv[3]), int(argv[4])))
        return 0
    if len(argv) == 11 and argv[1] == "check":
        left, top, scale, i, j, k, l = map(int, argv[4:])
        before, after = (board(load(path), left, top, scale) for path in argv[2:4])
        ok, text = check(before, after, i, j, k, l)
        print(text)
        return 0 if ok else 1
    if len(argv) != 6 or argv[1] not in ("read", "move", "count"):
        sys.exit(__doc__)
    shot = load(argv[2])
    left, top, scale = int(argv[3]), int(argv[4]), int(argv[5])
    b = board(shot, left, top, scale)
    if argv[1] == "read":
        for row in b:
            print(" ".join("......" if c == EMPTY else c for c in row))
        return 0
    if argv[1] == "count":
        print(sum(c != EMPTY for row in b for c in row))
        return 0
    # The first movable figure, reading the board as text, and the vacant
    # square farthest from it, so that the figure visibly travels.
    for j in range(9):
        for i in range(9):
            if b[j][i] in (EMPTY, BLACK):
                continue
            targets = reachable(b, i, j)
            if targets:
                k, l = max(sorted(targets), key=lambda t: abs(t[0] - i) + abs(t[1] - j))
                print(i, j, k, l, b[j][i])
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
