// SPDX-License-Identifier: MIT
// The little mibos on the board and in the preview, and the large figure
// of the left panel whose eyes the clock turns.
#include "draw/figures.h"

#include "platform/graphics.h"
#include "state/globals.h"

// The marks of the nine kinds, by piece code: 5 x 5 pixels on the
// forehead, rows hy - 9 to hy - 5 and columns hx - 2 to hx + 2, clear of
// the outline, the ears and the eyes the clock tick blinks. Any two
// differ in at least as many pixels as the smallest mark has, so they
// part the kinds by shape alone.
static const char* const kind_marks[9][5] = {
    {"#####", "#...#", "#...#", "#...#", "#####"},  // 0 brown: a ring
    {"..#..", "..#..", "#####", "..#..", "..#.."},  // 1 light blue: a plus
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // 2 light green: a cross
    {"..#..", "..#..", ".###.", ".###.", "#####"},  // 3 light cyan: a peak
    {".###.", "#####", "#####", "#####", ".###."},  // 4 light red: a disc
    {"#####", ".###.", ".###.", "..#..", "..#.."},  // 5 light magenta: a drop
    {".....", "#####", ".....", "#####", "....."},  // 6 yellow: two bars
    {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."},  // 7 white: a diamond
    {"#...#", "#...#", ".#.#.", ".#.#.", "..#.."},  // 8 black: a vee
};

// The piece code whose figures have color c, or -1 for the colors that
// belong to no kind (the trace's cyan, the grey of a vanishing figure).
static int16_t kind_of_color(int16_t c) {
  if (c == 6) return 0;
  if (c >= 9 && c <= 16) return int16_t(c - 8);
  return -1;
}

// The mark in the figure's outline color, black; the black figure's
// outline would not show on its head, so its mark is white like its
// muzzle. Only pixels are set: the drawing and fill colors stay.
static void draw_mark(int16_t v, int hx, int hy) {
  if (!figure_marks || v < 0 || v > 8) return;
  int color = v == 8 ? 15 : 0;
  for (int r = 0; r < 5; r++)
    for (int k = 0; k < 5; k++)
      if (kind_marks[v][r][k] == '#') putpixel(hx - 2 + k, hy - 9 + r, color);
}

// One little figure around its head centre. Color 16 is a black figure:
// the graphics keep the low four bits, so it fills black, and it gets a
// white muzzle so that its nose and mouth can be seen.
static void little_figure(int16_t c, int hx, int hy) {
  setcolor(0);
  setfillstyle(1, c);
  fillellipse(hx - 7, hy - 8, 4, 4);
  fillellipse(hx + 7, hy - 8, 4, 4);
  fillellipse(hx, hy, 12, 11);
  if (c == 16) setfillstyle(1, 15);
  fillellipse(hx, hy + 5, 7, 5);
  setfillstyle(1, 15);
  fillellipse(hx - 5, hy - 3, 2, 2);
  fillellipse(hx + 5, hy - 3, 2, 2);
  setfillstyle(1, 0);
  fillellipse(hx, hy + 4, 2, 2);
  line(hx - 2, hy + 8, hx + 2, hy + 8);
  draw_mark(kind_of_color(c), hx, hy);
}

void mark_square(int16_t v, int16_t x, int16_t y) {
  draw_mark(v, 33 * x + 272, 33 * y + 69);
}

int16_t figure_color(int16_t v) {
  return v == 0 ? 6 : v + 8;
}

void tokulet(int16_t c, int16_t x, int16_t y) {
  little_figure(c, 33 * x + 272, 33 * y + 69);
}

void tokulet1(int16_t c, int16_t x) {
  // A hidden preview leaves everything alone, the current colors too.
  if (next != 1) return;
  little_figure(c, 40 * x + 18, 370);
}

void tok(void) {
  // The outlines take the drawing color the caller left (black, from the
  // left panel's labels).
  setfillstyle(1, 6);
  fillellipse(80, 241, 13, 13);
  fillellipse(116, 241, 13, 13);
  fillellipse(98, 270, 40, 37);
  setfillstyle(1, 7);
  fillellipse(98, 288, 16, 13);
  setfillstyle(1, 15);
  fillellipse(78, 265, 8, 8);
  fillellipse(118, 265, 8, 8);
  setfillstyle(1, 0);
  fillellipse(98, 282, 4, 4);

  // Three dark rows, then light grey over their middles: what stays dark
  // is the smile.
  line(90, 293, 106, 293);
  line(92, 294, 104, 294);
  line(95, 295, 100, 295);
  setcolor(7);
  line(92, 293, 104, 293);
  line(95, 294, 100, 294);

  // The fur: every second brown pixel turns black, in a checkerboard.
  // It reads the screen, so only the brown of the head and ears darkens.
  for (int y = 220; y <= 309; y++)
    for (int x = 58 + y % 2; x <= 137; x += 2)
      if (getpixel(x, y) == 6) putpixel(x, y, 0);
}
