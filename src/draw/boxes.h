// SPDX-License-Identifier: MIT
// Bars, bevelled boxes, window frames and the emblem.
#pragma once
#include <cstdint>

// banda ("band"): a solid bar of color culoare ("color") from the left
// (x_stg) top (y_sus) corner to the right (x_dr) bottom (y_jos) one.
void banda(int16_t x_stg, int16_t y_sus, int16_t x_dr, int16_t y_jos, int16_t culoare);
// lateral ("side"): one bevel of a box, the quadrilateral of four corners
// filled with color cul inside a dark grey border.
void lateral(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
             int16_t x4, int16_t y4, int16_t cul);
// tasta ("key"): a bevelled box, outer corners x1/x4 y1/y4, face x2..x3 x
// y2..y3 in c3, top and left bevels in c1, bottom and right ones in c2.
void tasta(int16_t x1, int16_t x2, int16_t x3, int16_t x4, int16_t y1, int16_t y2,
           int16_t y3, int16_t y4, int16_t c1, int16_t c2, int16_t c3);
// fereastra ("window"): a window frame x1..x2 x y1..y2 of border width d,
// with its grooves (c4, c5) and three decorative title-bar buttons.
void fereastra(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t d, int16_t c1,
               int16_t c2, int16_t c3, int16_t c4, int16_t c5);
// blazon ("emblem"): the maker's emblem of color cul, size k, centred at (x, y).
void blazon(int16_t cul, int16_t k, int16_t x, int16_t y);
