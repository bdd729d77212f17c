// SPDX-License-Identifier: MIT
// The beep, the sound switch and the preview switch.
#include "clock/switches.h"

#include "draw/boxes.h"
#include "draw/figures.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/globals.h"

void alarma(int16_t f, int16_t t) {
  // With the sound off the pause stays, so the game keeps its pace.
  if (sunet == 1) dos::sound(f);
  dos::delay(t);
  dos::nosound();
}

void soun(void) {
  setcolor(0);
  if (sunet == 0) {
    sunet = 1;
    outtextxy(37, 310, "\x0e");   // the double note of the 8 x 8 font
  } else {
    sunet = 0;
    setcolor(7);
    banda(37, 310, 46, 320, 7);
  }
}

void nex(void) {
  if (next == 0) {
    // On first: the preview figure draws nothing while next is 0.
    next = 1;
    for (int16_t k = 0; k < 3; k++) tokulet1(figure_color(tab[k]), k + 1);
  } else {
    next = 0;
    setcolor(7);
    for (int16_t k = 0; k < 3; k++) banda(43 + 40 * k, 355, 73 + 40 * k, 383, 7);
  }
}
