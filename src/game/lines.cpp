// SPDX-License-Identifier: MIT
// After a move: runs of five or more vanish and score; a move that removes
// nothing brings three new figures, and a nearly full board ends the game.
#include "game/lines.h"

#include <cstdio>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "draw/figures.h"
#include "game/gameover.h"
#include "game/newgame.h"
#include "input/bracket.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/globals.h"

// One of the 36 lines of five squares or more: its first square, its step
// and its length.
struct line_walk {
  int16_t x0, y0, dx, dy, n;
};

// Marks on one line every stretch of five or more squares that match the
// color being examined. A -1 ends a run at once, so only runs of matches
// can grow long enough to be marked.
static void mark_runs(const line_walk& w) {
  int16_t pr = 0;
  int16_t m = tabelc[w.x0][w.y0];
  for (int16_t p = 1; p < w.n; p++) {
    int16_t v = tabelc[w.x0 + p * w.dx][w.y0 + p * w.dy];
    if (v != m || v == -1) {
      if (p - pr >= 5)
        for (int16_t k = pr; k < p; k++) tabelb[w.x0 + k * w.dx][w.y0 + k * w.dy] = -2;
      pr = p;
      m = v;
    }
  }
  if (w.n - pr >= 5)
    for (int16_t k = pr; k < w.n; k++) tabelb[w.x0 + k * w.dx][w.y0 + k * w.dy] = -2;
}

void punctaj1(int16_t l) {
  // White matches every color; black and vacant squares match none.
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++) tabelc[i][j] = -1;
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++)
      if (tabela[i][j] == l || tabela[i][j] == 7) tabelc[i][j] = 1;

  for (int16_t i = 0; i < 9; i++) mark_runs({i, 0, 0, 1, 9});           // columns
  for (int16_t j = 0; j < 9; j++) mark_runs({0, j, 1, 0, 9});           // rows
  for (int16_t i = 0; i <= 4; i++) mark_runs({i, 0, 1, 1, int16_t(9 - i)});  // down-right from the top row
  for (int16_t i = 4; i <= 8; i++) mark_runs({i, 0, -1, 1, int16_t(i + 1)}); // down-left from the top row
  for (int16_t j = 1; j <= 4; j++) mark_runs({0, j, 1, 1, int16_t(9 - j)});  // down-right from the left column
  for (int16_t j = 1; j <= 4; j++) mark_runs({8, j, -1, 1, int16_t(9 - j)}); // down-left from the right column
}

// The marks of all seven colors; white and black are no colors of their own.
static void mark_lines(void) {
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++) tabelb[i][j] = 0;
  for (int16_t l = 0; l <= 6; l++) punctaj1(l);
}

// The marked figures fade one by one in column order, each with a tone a
// step higher than the last. Returns how many there were.
static int16_t flash_marked(void) {
  int16_t k = 0;
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++)
      if (tabelb[i][j] == -2) {
        tokulet(7, i + 1, j + 1);
        mark_square(tabela[i][j], i + 1, j + 1);
        alarma(600 + 100 * k, 40);
        k++;
      }
  return k;
}

static void remove_marked(void) {
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++)
      if (tabelb[i][j] == -2 || tabela[i][j] == -1) {
        tabela[i][j] = -1;
        clear_square(i, j);
      }
}

static void show_score(int16_t k) {
  // The score stops at the largest value the field and the score file can
  // hold rather than turning negative.
  int32_t s = int32_t(scor) + k;
  scor = s > 32767 ? 32767 : int16_t(s);
  char buf[12];
  std::snprintf(buf, sizeof buf, "%d", scor);
  banda(208, 112, 260, 124, 7);
  setcolor(0);
  settextjustify(2, 2);
  outtextxy(250, 114, buf);
  settextjustify(0, 2);
}

static int16_t vacant_squares(void) {
  int16_t pr = 0;
  for (int16_t i = 0; i < 9; i++)
    for (int16_t j = 0; j < 9; j++)
      if (tabela[i][j] == -1) pr++;
  return pr;
}

void punctaj(void) {
  mark_lines();
  // The pointer stays hidden from the first flash to the end, through the
  // spawn, the game-over message and a new game.
  bracket_open();
  int16_t k = flash_marked();
  remove_marked();
  draw_grid();
  show_score(k);

  int16_t pr = vacant_squares();
  if (k == 0 && pr > 2) {
    dos::randomize();
    for (int16_t n = 1; n <= 3; n++) {
      int16_t m1, m2;
      do {
        m1 = dos::rand() % 9;
        m2 = dos::rand() % 9;
      } while (tabela[m1][m2] != -1);
      tokulet(figure_color(tab[n - 1]), m1 + 1, m2 + 1);
      tabela[m1][m2] = tab[n - 1];
    }
    dos::randomize();
    draw_next_colors();

    // The new figures may complete lines of their own.
    mark_lines();
    int16_t k2 = flash_marked();
    remove_marked();
    show_score(k2);
  } else if (pr <= 2) {
    sfarsit();
    restart();
  }
  bracket_close();
}
