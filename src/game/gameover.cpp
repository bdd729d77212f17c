// SPDX-License-Identifier: MIT
#include "game/gameover.h"

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "platform/dos.h"
#include "platform/graphics.h"

void sfarsit(void) {
  fereastra(286, 588, 182, 284, 11, 12, 4, 12, 12, 4);
  setcolor(14);
  outtextxy(408, 205, "THE END");
  outtextxy(400, 240, "Game  over !");
  alarma(1500, 200);
  alarma(900, 400);
  dos::sleep(5);
  // An empty board: the new game that follows puts its own figures.
  board_frame();
  draw_grid();
}
