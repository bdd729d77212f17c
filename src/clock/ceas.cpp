// SPDX-License-Identifier: MIT
// The clock tick. Every polling loop calls ceas once per pass; it does its
// work only when the second of the time of day has moved on since the last
// tick, so a pass without a new second costs one time read and a compare.
#include "clock/ceas.h"

#include <cstdio>

#include "clock/switches.h"
#include "draw/boxes.h"
#include "input/bracket.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/globals.h"

// The chronometer text of q seconds, wrapping every day: hh:mm:ss.
static void cron_text(char* out, size_t size) {
  uint32_t s = q % 86400u;
  std::snprintf(out, size, "%u%u:%u%u:%u%u", (unsigned)(s / 36000u),
                (unsigned)((s % 36000u) / 3600u), (unsigned)((s % 3600u) / 600u),
                (unsigned)((s % 600u) / 60u), (unsigned)((s % 60u) / 10u),
                (unsigned)(s % 10u));
}

// The time of day straight from the BCD bytes of the real-time clock. A
// reading that is not valid BCD shows as it comes (a nibble above 9 gives
// two characters), so the buffer leaves room for that.
static void clock_text(char* out, size_t size, uint8_t h, uint8_t m, uint8_t s) {
  std::snprintf(out, size, "%d%d:%d%d:%d%d", h / 16, h % 16, m / 16, m % 16, s / 16,
                s % 16);
}

void ceas(int16_t i, int16_t j) {
  dos::gettime(&ttt);
  if (ttt.ti_sec == tt.ti_sec) return;
  tt.ti_sec = ttt.ti_sec;
  q++;

  char cron_s[24], time_s[24];
  cron_text(cron_s, sizeof cron_s);
  uint8_t h = 0, m = 0, s = 0;
  dos::rtc_time(&h, &m, &s);
  clock_text(time_s, sizeof time_s, h, m, s);

  bracket_open();
  setcolor(7);
  banda(85, 159, 154, 176, 7);
  banda(85, 127, 154, 144, 7);
  setcolor(0);
  outtextxy(88, 164, cron_s);
  outtextxy(88, 132, time_s);

  // The large figure looks right on even seconds and left on odd ones: each
  // white disc covers the pupil of the second before.
  setcolor(15);
  bool even = (s & 1) == 0;
  int white_x = even ? 76 : 80;
  int black_x = even ? 80 : 76;
  setfillstyle(1, 15);
  fillellipse(white_x, 265, 4, 4);
  fillellipse(white_x + 40, 265, 4, 4);
  setcolor(0);
  setfillstyle(1, 0);
  fillellipse(black_x, 265, 4, 4);
  fillellipse(black_x + 40, 265, 4, 4);
  setfillstyle(1, even ? 15 : 0);

  // A selected figure blinks: its eyes are open (white) on even seconds and
  // shut (black) on odd ones, with a low tick.
  if (selectat == 1) {
    fillellipse(300 + 33 * i, 99 + 33 * j, 2, 2);
    fillellipse(310 + 33 * i, 99 + 33 * j, 2, 2);
    alarma(40, 10);
  }
  bracket_close();
}
