// SPDX-License-Identifier: MIT
// The board area. Nothing keeps the pixels under a window or a message:
// the board array is the only record of the board, and this is how the
// area is given back.
#include "draw/boardface.h"

#include "draw/boxes.h"
#include "draw/figures.h"
#include "platform/graphics.h"
#include "state/globals.h"

void clear_square(int16_t i, int16_t j) {
  setfillstyle(1, 7);
  bar(33 * i + 290, 33 * j + 88, 33 * i + 318, 33 * j + 116);
}

void board_frame(void) {
  tasta(286, 289, 585, 588, 82, 85, 381, 384, 15, 8, 7);
}

void draw_grid(void) {
  // White first, black over it: black wins at every crossing, so each
  // square reads lit from the top left.
  setcolor(15);
  for (int k = 1; k <= 8; k++) {
    line(289 + 33 * k, 83, 289 + 33 * k, 382);
    line(288, 86 + 33 * k, 586, 86 + 33 * k);
  }
  setcolor(0);
  for (int k = 1; k <= 8; k++) {
    line(288 + 33 * k, 84, 288 + 33 * k, 382);
    line(288, 85 + 33 * k, 586, 85 + 33 * k);
  }
}

void redraw_board(void) {
  board_frame();
  draw_grid();
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++)
      if (tabela[i][j] != -1) tokulet(figure_color(tabela[i][j]), i + 1, j + 1);
}
