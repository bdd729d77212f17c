// SPDX-License-Identifier: MIT
// Selecting a figure, the path search with its trace, and the move.
#pragma once
#include <cstdint>

// joc ("game"): a click on the board. Selects the figure under (xm, ym),
// confines the pointer to the board and runs the selection loop until the
// figure moves (then punctaj) or is let go.
void joc(void);
// joc1: a click while figure (x, y) is selected. 1 when it moved to the
// clicked square, 0 when it was let go or the target was refused.
int16_t joc1(int16_t x, int16_t y);
// fill: the silent search from (x, y) for a path to (i, j) through vacant
// squares; sets yyy to 1 when it finds one.
void fill(int16_t x, int16_t y, int16_t i, int16_t j);
// fill1: the same search shown square by square with the cyan trace.
void fill1(int16_t x, int16_t y, int16_t i, int16_t j);

// Watches the search square by square: fill calls it for every square it
// marks visited, fill1 once the cyan trace figure stands on the square
// (before its click). nullptr, the default, watches nothing.
extern void (*fill_visit_hook)(int16_t x, int16_t y);
