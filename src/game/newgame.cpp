// SPDX-License-Identifier: MIT
// A new game and the draw of the next three colors.
#include "game/newgame.h"

#include "draw/boxes.h"
#include "draw/figures.h"
#include "input/bracket.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "scores/entry.h"
#include "state/globals.h"

int16_t (*next_color_rand)(void) = dos::rand;

void restart(void) {
  int16_t i, j, m1, m2;

  negru = 1;
  negr = 50;
  al = 7;
  for (i = 0; i < 9; i++)
    for (j = 0; j < 9; j++) tabela[i][j] = -1;

  bracket_open();

  // The game just left behind may enter the Top 10; the board is already
  // empty in memory, so a redraw during the name entry shows it empty.
  if (scor > pct[9]) {
    for (i = 0; i < 10; i++)
      if (pct[i] < scor) break;
    topn(i);
  }

  scor = 0;
  q = 0;
  setcolor(7);
  banda(208, 112, 260, 124, 7);
  banda(85, 159, 154, 176, 7);
  setcolor(0);
  outtextxy(242, 114, "0");
  outtextxy(88, 164, "00:00:00");
  dos::delay(100);

  // The larger bar fills each square right up to its grid lines.
  for (j = 0; j < 9; j++)
    for (i = 0; i < 9; i++) banda(33 * i + 290, 33 * j + 87, 33 * i + 320, 33 * j + 117, 7);

  dos::randomize();
  // A new game starts with five figures of the seven colors, never white
  // or black, each on a square of its own.
  for (int16_t n = 1; n <= 5; n++) {
    int16_t c;
    do {
      c = dos::rand() % 7;
      m1 = dos::rand() % 9;
      m2 = dos::rand() % 9;
    } while (tabela[m1][m2] != -1);
    tokulet(figure_color(c), m1 + 1, m2 + 1);
    tabela[m1][m2] = c;
  }
  dos::delay(200);
  dos::randomize();
  draw_next_colors();

  bracket_close();
}

void draw_next_colors(void) {
  for (int16_t n = 1; n <= 3; n++) {
    int16_t v, nu;
    do {
      nu = 0;
      v = next_color_rand() % 9;
      // Whites are rationed: seven are refused for every one let through.
      if (v == 7) {
        if (al == 0) {
          al = 7;
        } else {
          al--;
          nu = 1;
        }
      }
      // One black figure a game at most, and only after fifty refusals.
      if (v == 8) {
        if (negr == 0 && negru != 0) {
          negru = 0;
        } else {
          negr--;
          nu = 1;
        }
      }
    } while (nu);
    tokulet1(figure_color(v), n);
    tab[n - 1] = v;
  }
}
