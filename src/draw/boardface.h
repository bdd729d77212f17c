// SPDX-License-Identifier: MIT
// The board area of the main screen: its bevelled frame, the grid, the
// empty square, and the whole area painted again from the board array.
#pragma once
#include <cstdint>

// Paints square (i, j) empty: a light grey bar inside its grid lines.
void clear_square(int16_t i, int16_t j);
// The bevelled frame around the board, its face light grey.
void board_frame(void);
// draw_grid: the white and black grid lines between the squares.
void draw_grid(void);
// redraw_board: frame, grid and every figure of tabela, drawn afresh.
void redraw_board(void);
