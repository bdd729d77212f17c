// SPDX-License-Identifier: MIT
// The Help, About and Top 10 windows. Each opens over the board with a
// rising run of tones, waits in a loop of its own for Cancel or the C key
// while the clock keeps going, closes with a falling run and paints the
// board back from the board array (nothing under a window is saved).
#include "ui/windows.h"

#include <cstdio>
#include <cstring>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "input/bracket.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "scores/table.h"
#include "state/globals.h"
#include "ui/buttons.h"

struct placed_text {
  int16_t x, y;
  const char* text;
};

static const placed_text help_texts[] = {
    {410, 105, "HELP"},
    {310, 130, "   The purpose of the game is to"},
    {310, 142, "score  points. Your  score  will"},
    {310, 154, "increase  when  you  build up  a"},
    {310, 166, "horizontal, vertical or diagonal"},
    {310, 178, "line consisting  of five or more"},
    {310, 190, "one_color little mibos."},
    {310, 202, "   You  can make  these lines by"},
    {310, 214, "moving   little   mibos   across"},
    {310, 226, "vacant squares."},
    {310, 238, "Remark - White little  mibos can"},
    {310, 250, "    be combined with every color"},
    {310, 262, "       - Black little  mibos can"},
    {310, 274, "    be  combined  with no  other"},
    {390, 306, "GOOD  LUCK !"},
};

static const placed_text about_texts[] = {
    {410, 105, "ABOUT"},
    {350, 140, "MIBO"},
    {420, 145, ""},
    {326, 165, "Made by the mibo porting team"},
    {310, 200, "Office :"},
    {310, 210, "Office street 1"},
    {310, 220, "P.O. Box 0000"},
    {310, 230, "Tel. 000 000 000"},
    {310, 240, "Tel. 000 000 001"},
    {310, 250, "Tel./Fax 000 000 002"},
    {310, 260, "Fax 000 000 003"},
    {310, 270, "Telex 00000"},
    {410, 300, "Nowhere Land"},
};

static void draw_texts(const placed_text* t, size_t n) {
  setcolor(4);
  for (size_t k = 0; k < n; k++) outtextxy(t[k].x, t[k].y, t[k].text);
}

// The opening: tones, then the dialog frame over the board's area.
static void open_frame(void) {
  for (int16_t i = 0; i < 25; i++) alarma(1000 + 20 * i, 20);
  fereastra(286, 588, 82, 384, 11, 15, 8, 7, 15, 8);
}

// The modal loop. A key typed while the window was opening waits in the
// keyboard buffer and is served by the first pass. The pass that sets
// iesire to 0 still reads a waiting key and ticks the clock.
static void window_loop(void) {
  while (iesire != 0) {
    if (apasat() && xm > 401 && xm < 473 && ym > 327 && ym < 351) {
      but_wa();
      iesire = 0;
      dos::delay(500);
      but_w();
      dos::delay(200);
    }
    if (dos::kb_check()) {
      int16_t c = (int16_t)(dos::kb_read() & 0xFF);
      if (c == 'C' || c == 'c') {
        but_wa();
        iesire = 0;
        dos::delay(500);
        but_w();
        dos::delay(100);
      } else {
        alarma(1000, 100);
      }
    }
    ceas(1, 1);
    // Asked to end: the window closes and the main loop quits.
    if (dos::quit_requests() > 0) iesire = 0;
  }
}

static void close_window(void) {
  iesire = 1;
  for (int16_t i = 0; i < 25; i++) alarma(1600 - 20 * i, 20);
  bracket_open();
  redraw_board();
  bracket_close();
}

void help(int16_t) {
  bracket_open();
  open_frame();
  draw_texts(help_texts, sizeof help_texts / sizeof help_texts[0]);
  but_w();
  but_g(1);
  bracket_close();
  window_loop();
  close_window();
}

void about(void) {
  bracket_open();
  open_frame();
  draw_texts(about_texts, sizeof about_texts / sizeof about_texts[0]);
  but_w();
  but_g(2);
  bracket_close();
  window_loop();
  close_window();
}

void top(void) {
  bracket_open();
  open_frame();
  tasta(330, 332, 543, 545, 133, 135, 310, 312, 8, 15, 7);
  setcolor(4);
  outtextxy(410, 105, "TOP 10");
  top_rows();
  but_w();
  but_t();
  bracket_close();
  window_loop();
  close_window();
}
