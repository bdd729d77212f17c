// SPDX-License-Identifier: MIT
// Where the board's squares lie on the screen, and which square a point
// is on: the one rule the selection loop, the move and mouse keys share.
//
// The board is 9 x 9 squares of 33 pixels, square (0, 0) at the top left,
// inside the grid corner (288, 84). A square's face reaches from its grid
// lines' inner edge to the black line below it, y = 87 + 33j .. 117 + 33j;
// the original divided y - 84 for the row, which sent the face's bottom
// row to the square below, so the row is counted from y = 85.
#pragma once
#include <cstdint>

// square_column, square_row: the square (i, j) of a point on the board.
int16_t square_column(int16_t x);
int16_t square_row(int16_t y);
// Whether a point lies on the board: 288 < x <= 584 and 84 < y <= 380.
bool on_board(int16_t x, int16_t y);

// For mouse keys, which walk the pointer square by square (the programs
// hand these to the platform's mouse keys): the square (*i, *j) under
// (x, y), false off the board; and the point a step puts the pointer on,
// 16 pixels in from the square's grid corner, for i and j from -1 to 9
// (one square off the board puts the pointer just outside it).
bool square_at(int x, int y, int* i, int* j);
void square_centre(int i, int j, int* x, int* y);
