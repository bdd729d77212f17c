// SPDX-License-Identifier: MIT
// The main screen: the layout drawn once at start and the left panel.
#include "ui/screen.h"

#include <cstdio>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "draw/figures.h"
#include "game/newgame.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "ui/buttons.h"

namespace {

enum Edge { top, left, bottom, right };

struct EdgeBox {
  int l, r, t, b;
  Edge white1, white2, black1, black2;
};

void edge(const EdgeBox& k, Edge e) {
  switch (e) {
    case top: line(k.l, k.t, k.r, k.t); break;
    case left: line(k.l, k.t, k.l, k.b); break;
    case bottom: line(k.l, k.b, k.r, k.b); break;
    case right: line(k.r, k.t, k.r, k.b); break;
  }
}

// The left panel's boxes: the raised panels lit from the top left, the
// fields and the preview boxes sunk into them.
const EdgeBox panel_boxes[] = {
    {33, 163, 85, 185, top, left, bottom, right},
    {33, 163, 330, 390, top, left, bottom, right},
    {206, 262, 110, 126, bottom, right, top, left},
    {33, 49, 306, 322, bottom, right, top, left},
    {84, 155, 94, 113, right, bottom, left, top},
    {84, 155, 126, 145, right, bottom, left, top},
    {84, 155, 158, 177, right, bottom, left, top},
    {42, 74, 354, 384, bottom, right, top, left},
    {82, 114, 354, 384, bottom, right, top, left},
    {122, 154, 354, 384, bottom, right, top, left},
};

}  // namespace

void cron(void) {
  // All white edges before all black ones, so where a white and a black
  // edge meet the corner is black.
  setcolor(15);
  for (const EdgeBox& k : panel_boxes) {
    edge(k, k.white1);
    edge(k, k.white2);
  }
  setcolor(0);
  for (const EdgeBox& k : panel_boxes) {
    edge(k, k.black1);
    edge(k, k.black2);
  }

  setcolor(0);
  outtextxy(38, 100, "Date:");
  outtextxy(38, 132, "Time:");
  outtextxy(38, 164, "Cron:");
  outtextxy(57, 340, "Next Colors");
  outtextxy(214, 94, "Score");

  // The date is read once, at start, and stays as drawn.
  uint8_t year = 0, month = 0, day = 0;
  dos::rtc_date(&year, &month, &day);
  char s[32];
  std::snprintf(s, sizeof s, "%d%d-%d%d-%d%d", day / 16, day % 16, month / 16, month % 16,
                year / 16, year % 16);
  setcolor(0);
  outtextxy(88, 100, s);
}

void ecran(void) {
  fereastra(0, 639, 0, 479, 14, 15, 8, 7, 8, 15);
  tasta(180, 183, 608, 611, 59, 62, 405, 408, 8, 7, 0);
  board_frame();
  tasta(193, 196, 272, 275, 82, 85, 190, 193, 15, 8, 7);
  blazon(12, 1, 56, 436);
  draw_grid();
  for (int16_t i = 1; i <= 6; i++) but_g(i);
  but_t();
  cron();
  tok();   // its outlines take the black that cron left
  restart();
  soun();

  setcolor(12);
  settextstyle(0, 0, 2);
  outtextxy(240, 27, "R E D I R");
  settextstyle(0, 1, 2);
  outtextxy(230, 222, "ZANTORIX");
  outtextxy(260, 256, "SOFT");
  settextstyle(0, 0, 1);

  // Stripes: only the light red of the texts is in these ranges, so the
  // title loses its odd rows and the vertical texts their even columns.
  for (int y = 27; y < 43; y += 2)
    for (int x = 95; x <= 559; x++)
      if (getpixel(x, y) == 12) putpixel(x, y, 0);
  for (int x = 212; x < 259; x += 2)
    for (int y = 222; y <= 353; y++)
      if (getpixel(x, y) == 12) putpixel(x, y, 0);
}
