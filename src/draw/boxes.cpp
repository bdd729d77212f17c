// SPDX-License-Identifier: MIT
// Bars, bevelled boxes, window frames and the emblem: every panel, field,
// button face and window of the game is made of these.
#include "draw/boxes.h"

#include "platform/graphics.h"

void banda(int16_t x_stg, int16_t y_sus, int16_t x_dr, int16_t y_jos, int16_t culoare) {
  setfillstyle(1, culoare);
  bar(x_stg, y_sus, x_dr, y_jos);
}

void lateral(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
             int16_t x4, int16_t y4, int16_t cul) {
  const int p[10] = {x1, y1, x2, y2, x3, y3, x4, y4, x1, y1};
  // The dark grey border is drawn first so that even a bevel that folds
  // onto a line (the flat bar button of a dialog) leaves a visible edge.
  setcolor(8);
  drawpoly(5, p);
  setfillstyle(1, cul);
  fillpoly(5, p);
}

void tasta(int16_t x1, int16_t x2, int16_t x3, int16_t x4, int16_t y1, int16_t y2,
           int16_t y3, int16_t y4, int16_t c1, int16_t c2, int16_t c3) {
  setfillstyle(1, c3);
  bar(x2, y2, x3, y3);
  // Light bevels first, dark ones over them: each later bevel owns the
  // diagonal it shares with an earlier one.
  lateral(x1, y1, x2, y2, x2, y3, x1, y4, c1);
  lateral(x1, y1, x4, y1, x3, y2, x2, y2, c1);
  lateral(x4, y1, x4, y4, x3, y3, x3, y2, c2);
  lateral(x1, y4, x2, y3, x3, y3, x4, y4, c2);
}

void fereastra(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t d, int16_t c1,
               int16_t c2, int16_t c3, int16_t c4, int16_t c5) {
  tasta(x1, x1 + 3, x2 - 3, x2, y1, y1 + 3, y2 - 3, y2, c1, c2, c3);

  // The three title-bar buttons are decoration only.
  tasta(x1 + d + 8, x1 + d + 10, x1 + 3 * d - 2, x1 + 3 * d,
        y1 + d + 14, y1 + d + 16, y1 + 3 * d - 8, y1 + 3 * d - 6, c1, c2, c3);
  tasta(x2 - 5 * d + 4, x2 - 5 * d + 6, x2 - 3 * d - 13, x2 - 3 * d - 11,
        y1 + d + 11, y1 + d + 13, y1 + 3 * d - 6, y1 + 3 * d - 4, c1, c2, c3);
  tasta(x2 - 3 * d + 1, x2 - 3 * d + 3, x2 - d - 10, x2 - d - 8,
        y1 + d + 8, y1 + d + 10, y1 + 3 * d - 3, y1 + 3 * d - 1, c1, c2, c3);

  // Each groove is a pair of lines one pixel apart; the c4 line of every
  // pair goes down first so that the c5 partner owns the crossings.
  setcolor(c4);
  line(x1 + d + 3, y1 + d + 3, x1 + d + 3, y2 - d - 3);
  line(x1 + d + 4, y1 + d + 3, x2 - d - 3, y1 + d + 3);
  line(x2 - d - 4, y1 + d + 4, x2 - d - 4, y2 - d - 4);
  line(x1 + d + 4, y2 - d - 4, x2 - d - 4, y2 - d - 4);
  line(x1 + 3 * d + 3, y2 - d - 4, x1 + 3 * d + 3, y2 - 3);
  line(x2 - 3 * d - 4, y2 - d - 4, x2 - 3 * d - 4, y2 - 3);
  line(x1 + 3, y2 - 3 * d - 4, x1 + d + 3, y2 - 3 * d - 4);
  line(x2 - d - 4, y2 - 3 * d - 4, x2 - 3, y2 - 3 * d - 4);
  line(x1 + 3, y1 + 3 * d + 3, x2 - 3, y1 + 3 * d + 3);
  line(x1 + 3 * d + 3, y1 + 3, x1 + 3 * d + 3, y1 + 3 * d + 3);
  line(x2 - 3 * d - 4, y1 + 3, x2 - 3 * d - 4, y1 + 3 * d + 3);
  line(x2 - 5 * d - 4, y1 + d + 3, x2 - 5 * d - 4, y1 + 3 * d + 3);

  setcolor(c5);
  line(x1 + d + 4, y1 + d + 4, x1 + d + 4, y2 - d - 4);
  line(x1 + d + 5, y1 + d + 4, x2 - d - 3, y1 + d + 4);
  line(x2 - d - 3, y1 + d + 4, x2 - d - 3, y2 - d - 3);
  line(x1 + d + 4, y2 - d - 3, x2 - d - 4, y2 - d - 3);
  line(x1 + 3 * d + 4, y2 - d - 3, x1 + 3 * d + 4, y2 - 3);
  line(x2 - 3 * d - 3, y2 - d - 3, x2 - 3 * d - 3, y2 - 3);
  line(x1 + 3, y2 - 3 * d - 3, x1 + d + 3, y2 - 3 * d - 3);
  line(x2 - d - 3, y2 - 3 * d - 3, x2 - 3, y2 - 3 * d - 3);
  line(x1 + 3, y1 + 3 * d + 4, x2 - 3, y1 + 3 * d + 4);
  line(x1 + 3 * d + 4, y1 + 3, x1 + 3 * d + 4, y1 + 3 * d + 3);
  line(x2 - 3 * d - 3, y1 + 3, x2 - 3 * d - 3, y1 + 3 * d + 3);
  line(x2 - 5 * d - 3, y1 + d + 4, x2 - 5 * d - 3, y1 + 3 * d + 3);
}

void blazon(int16_t cul, int16_t k, int16_t x, int16_t y) {
  setcolor(cul);
  circle(x, y, 13 * k);
  // Four points on the circle (5-12-13), joined crosswise: two triangles
  // meeting at (x, y - 7k).
  const int p[10] = {x - 5 * k, y - 12 * k, x + 12 * k, y + 5 * k,
                     x + 5 * k, y - 12 * k, x - 12 * k, y + 5 * k,
                     x - 5 * k, y - 12 * k};
  drawpoly(5, p);
  setfillstyle(1, cul);
  fillpoly(5, p);
}
