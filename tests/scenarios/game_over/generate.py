#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the game_over scenario's script by playing a real game to its end.

    generate.py MIBO_SCRIPT [SCRIPT]

The script it writes is committed: the scenario replays it and never runs
this. Run it again only to play another game (after a change of the rules
or of the timings), then look at the shots and record them anew.

A game ends when a move removes nothing and two squares or fewer are left.
Each such move brings three figures, so from the five of a new game the
board fills in 25 moves that never make a line. This plays them through
mibo-script itself: after every move it dumps the state, reads the board
from the dump and picks the next move. Every move is one step, a figure to
a vacant square beside it, so its trace is that one square and the waits
are the same for all. When the three figures that come happen to make a
line (they vanish and the score moves), the move is taken back and tried
again a second later, when the random numbers are seeded otherwise.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCORE = os.path.join(HERE, "files", "score.dat")
VACANT, WHITE, BLACK = -1, 7, 8


def x_of(i):
    return 33 * i + 304


def y_of(j):
    return 33 * j + 100


def on_board(i, j):
    return 0 <= i <= 8 and 0 <= j <= 8


def makes_a_line(board):
    """Whether any color has five in a row, white going with all."""
    for color in range(7):
        for x in range(9):
            for y in range(9):
                for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
                    if all(on_board(x + k * dx, y + k * dy) and
                           board[x + k * dx][y + k * dy] in (color, WHITE) for k in range(5)):
                        return True
    return False


def run(mibo, lines):
    """Runs the script and returns the state dumped at its end."""
    work = tempfile.mkdtemp(prefix="mibo-game-over-")
    try:
        shutil.copy(SCORE, work)
        path = os.path.join(work, "input.txt")
        with open(path, "w") as f:
            f.write("\n".join(lines + ["dump probe.json"]) + "\n")
        subprocess.run([mibo, "--dir", work, path], check=False, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(work, "probe.json")) as f:
            return json.load(f)
    finally:
        shutil.rmtree(work)


def vacant(board):
    return sum(col.count(VACANT) for col in board)


def steps(board, last_moved):
    """Every one-step move that makes no line; the figure moved last comes
    after the others, so that the game is not one figure going to and fro."""
    out = []
    for i in range(9):
        for j in range(9):
            if board[i][j] in (VACANT, BLACK):
                continue
            for di, dj in ((0, 1), (1, 0), (0, -1), (-1, 0)):
                t = (i + di, j + dj)
                if not on_board(*t) or board[t[0]][t[1]] != VACANT:
                    continue
                after = [col[:] for col in board]
                after[t[0]][t[1]], after[i][j] = board[i][j], VACANT
                if not makes_a_line(after):
                    out.append(((i, j) == last_moved, (i, j), t))
    return [m[1:] for m in sorted(out)]


def move_lines(number, fig, target, extra_wait, last=False):
    # The selection waits 200 ms after the press; the second click comes
    # once the figure is selected, in the selection loop. After it: the
    # one square of trace, the selection's 200 ms and the three new figures,
    # before the main loop polls again.
    head = "# %d. (%d, %d) to (%d, %d)" % (number, *fig, *target)
    return [
        "",
        head + (": nothing is removed, the game is over." if last else ""),
        "wait %d" % (300 + extra_wait),
        "click %d %d" % (x_of(fig[0]), y_of(fig[1])),
        "wait 400",
        "click %d %d" % (x_of(target[0]), y_of(target[1])),
    ] + ([] if last else ["wait 370"])


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    mibo = sys.argv[1]
    out_path = sys.argv[2] if len(sys.argv) == 3 else os.path.join(HERE, "script")
    lines = ["wait 1500"]
    state = run(mibo, lines)
    number, last_moved = 0, None
    while vacant(state["tabela"]) > 2:
        board, free = state["tabela"], vacant(state["tabela"])
        number += 1
        for extra in range(0, 8000, 1000):
            for fig, target in steps(board, last_moved)[:3]:
                tried = lines + move_lines(number, fig, target, extra)
                after = run(mibo, tried)
                if (after["tabela"][target[0]][target[1]] == board[fig[0]][fig[1]] and
                        after["scor"] == state["scor"] and vacant(after["tabela"]) == free - 3):
                    break
            else:
                continue
            break
        else:
            sys.exit("move %d: no step brings three figures without a line" % number)
        lines, state, last_moved = tried, after, target
        print("move %d: %d vacant left" % (number, vacant(state["tabela"])), file=sys.stderr)

    last = steps(state["tabela"], last_moved)
    if not last:
        sys.exit("no last step that makes no line")
    with open(out_path, "w") as f:
        f.write(HEADER + "\n".join(lines) + "\n" + MIDDLE)
        f.write("\n".join(move_lines(number + 1, *last[0], 0, last=True)[1:]) + "\n" + FOOTER)
    print("written to %s: %d moves" % (out_path, number + 1), file=sys.stderr)


HEADER = """\
# A whole game, played to its end: one-step moves that never make a line,
# each bringing three figures, until one vacant square is left; a move
# into it removes nothing and ends the game. The message stands for five
# seconds, then a new game is dealt. Written by generate.py (beside this
# file) from the dumps of the game itself.
# Square (i, j) is clicked at x = 33i + 304, y = 33j + 100.
"""

MIDDLE = """
# The board with one vacant square left.
shot full.png
dump full.json

"""

FOOTER = """\
# The message two seconds into its five: its tones have sounded, nothing
# polls, and the board under it is still the full one.
wait 2000
shot gameover.png
dump gameover.json
# Then the board is emptied and a new game of five figures is dealt.
wait 5500
shot newgame.png
dump newgame.json
key q
wait 500
"""

if __name__ == "__main__":
    main()
