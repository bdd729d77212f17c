// SPDX-License-Identifier: MIT
#include "game/squares.h"

namespace {
const int BOARD_X = 288, BOARD_Y = 84, SQUARE = 33, SQUARES = 9;

bool inside(int x, int y) {
  // The far edge stops at 584 because (585 - 288) / 33 would give column 9, past the last column,
  // 8.
  return x > BOARD_X && x <= BOARD_X + SQUARE * SQUARES - 1 && y > BOARD_Y &&
         y <= BOARD_Y + SQUARE * SQUARES - 1;
}
}  // namespace

int16_t square_column(int16_t x) { return (x - BOARD_X) / SQUARE; }
int16_t square_row(int16_t y) { return (y - (BOARD_Y + 1)) / SQUARE; }

bool on_board(int16_t x, int16_t y) { return inside(x, y); }

bool square_at(int x, int y, int* i, int* j) {
  if (!inside(x, y)) return false;
  *i = square_column((int16_t)x);
  *j = square_row((int16_t)y);
  return true;
}

// Indices -1 and 9 are not clamped: i = -1 gives x = 288 - 33 + 16 = 271, left of the board.
void square_centre(int i, int j, int* x, int* y) {
  *x = BOARD_X + SQUARE * i + SQUARE / 2;
  *y = BOARD_Y + SQUARE * j + SQUARE / 2;
}
