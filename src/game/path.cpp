// SPDX-License-Identifier: MIT
// Selecting a figure, the path search with its trace, and the move.
#include "game/path.h"

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "game/lines.h"
#include "game/squares.h"
#include "input/bracket.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/globals.h"

void (*fill_visit_hook)(int16_t x, int16_t y) = nullptr;

// The four steps on the screen, counter-clockwise: down, right, up, left.
static const int16_t step_dx[4] = {0, 1, 0, -1};
static const int16_t step_dy[4] = {1, 0, -1, 0};

// Which of the four steps the search tries first from (x, y) towards the
// target (i, j); the others follow turning counter-clockwise. Every square
// but the target falls under exactly one of the four conditions.
static int16_t first_step(int16_t x, int16_t y, int16_t i, int16_t j) {
  if (x <= i && y < j) return 0;  // down first
  if (x < i && y >= j) return 1;  // right first
  if (x >= i && y > j) return 2;  // up first
  return 3;                       // x > i and y <= j: left first
}

// A square the search may step on: on the board, vacant and not yet
// visited, and not the target itself.
static bool open_square(int16_t x, int16_t y, int16_t i, int16_t j) {
  return !(x == i && y == j) && x >= 0 && x <= 8 && y >= 0 && y <= 8 && tabela[x][y] == -1;
}

void fill(int16_t x, int16_t y, int16_t i, int16_t j) {
  if (yyy == 1) return;
  if (open_square(x, y, i, j)) {
    tabela[x][y] = -3;
    if (fill_visit_hook) fill_visit_hook(x, y);
    int16_t s = first_step(x, y, i, j);
    for (int16_t n = 0; n < 4; n++) {
      int16_t d = (s + n) % 4;
      fill(x + step_dx[d], y + step_dy[d], i, j);
    }
  } else if (x == i && y == j) {
    yyy = 1;
  }
}

// The trace of one visited square: a cyan figure, a click, a pause, and
// the square emptied again.
static void trace_square(int16_t x, int16_t y) {
  bracket_open();
  tokulet(3, x + 1, y + 1);
  bracket_close();
  if (fill_visit_hook) fill_visit_hook(x, y);
  alarma(30, 30);
  dos::delay(40);
  bracket_open();
  clear_square(x, y);
  bracket_close();
}

void fill1(int16_t x, int16_t y, int16_t i, int16_t j) {
  if (yyy == 1) return;
  if (open_square(x, y, i, j)) {
    tabela[x][y] = -3;
    trace_square(x, y);
    int16_t s = first_step(x, y, i, j);
    for (int16_t n = 0; n < 4; n++) {
      int16_t d = (s + n) % 4;
      fill1(x + step_dx[d], y + step_dy[d], i, j);
    }
  } else if (x == i && y == j) {
    yyy = 1;
  }
}

// The marks of a search live only until it has ended.
static void clear_visit_marks(void) {
  for (int16_t ii = 0; ii < 9; ii++)
    for (int16_t jj = 0; jj < 9; jj++)
      if (tabela[ii][jj] == -3) tabela[ii][jj] = -1;
}


int16_t joc1(int16_t x, int16_t y) {
  int16_t i = square_column(xm);
  int16_t j = square_row(ym);

  if (i == x && j == y) {
    // Released: the blink may have left the eyes shut, so open them,
    // outlined in black as the figure drew them (the drawing color may be
    // whatever was drawn last, a button's light red letter say).
    selectat = 0;
    setcolor(0);
    setfillstyle(1, 15);
    bracket_open();
    fillellipse(33 * i + 300, 33 * j + 99, 2, 2);
    fillellipse(33 * i + 310, 33 * j + 99, 2, 2);
    bracket_close();
    iesire = 0;
    return 0;
  }

  if (tabela[i][j] == -1) {
    // The figure's own square has to be vacant for the search to start on it.
    int16_t g = tabela[x][y];
    tabela[x][y] = -1;
    fill(x, y, i, j);
    clear_visit_marks();
    if (yyy == 1) {
      yyy = 0;
      selectat = 0;
      // The same search again, now shown square by square.
      fill1(x, y, i, j);
      clear_visit_marks();
      bracket_open();
      tabela[x][y] = g;
      tokulet(figure_color(g), i + 1, j + 1);
      tabela[i][j] = g;
      tabela[x][y] = -1;
      setcolor(7);
      clear_square(x, y);
      bracket_close();
      yyy = 0;
      iesire = 0;
      return 1;
    }
    tabela[x][y] = g;
    alarma(1000, 50);
    return 0;
  }

  alarma(1000, 50);
  return 0;
}

void joc(void) {
  int16_t r = 0;
  dos::delay(200);
  int16_t i = square_column(xm);
  int16_t j = square_row(ym);
  if (tabela[i][j] == -1 || tabela[i][j] == 8) {
    alarma(1000, 50);
    return;
  }

  selectat = 1;
  // While a figure is selected the pointer stays on the board, so no
  // button can be reached until the figure moves or is let go.
  dos::mouse_xrange(289, 584);
  dos::mouse_yrange(85, 380);
  while (iesire != 0) {
    if (apasat() == 1 && on_board(xm, ym)) {
      r = joc1(i, j);
      dos::delay(200);
    }
    ceas(i, j);
    // Asked to end: the figure is let go and the main loop quits.
    if (dos::quit_requests() > 0 && iesire != 0) {
      selectat = 0;
      iesire = 0;
    }
  }
  iesire = 1;
  if (r == 1) punctaj();
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
}
