// SPDX-License-Identifier: MIT
// The little mibos and the large figure.
#pragma once
#include <cstdint>

// tok: the large figure of the left panel, whose eyes the clock turns.
void tok(void);
// tokulet ("little figure"): a little mibo of color c on board square
// column x, row y, counted from 1.
void tokulet(int16_t c, int16_t x, int16_t y);
// tokulet1: a little mibo in preview slot x (1..3), drawn only while next is 1.
void tokulet1(int16_t c, int16_t x);
// The mark of piece code v (0..8) on board square column x, row y, counted
// from 1, over whatever figure is drawn there, while figure_marks is on;
// nothing otherwise. tokulet and tokulet1 mark the figures of the piece
// codes' colors themselves; the grey of a figure about to vanish is no
// kind's, so the line check marks those with this.
void mark_square(int16_t v, int16_t x, int16_t y);
// The drawing color of a piece code: 6 (brown) for 0, v + 8 otherwise (8,
// the black figure, gives 16, which the graphics layer draws black).
int16_t figure_color(int16_t v);
