// SPDX-License-Identifier: MIT
#include "ui/main.h"

#include <cstdio>
#include <cstdlib>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boxes.h"
#include "game/newgame.h"
#include "game/path.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "scores/entry.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "ui/buttons.h"
#include "ui/screen.h"
#include "ui/windows.h"

void detect_mouse(void) {
  if (dos::mouse_reset() != 0) {
    dos::mouse_show();
    return;
  }
  // The notice is the one drawing that keeps what lies under it: the
  // screen has just been built and nothing else would paint it back.
  unsigned size = imagesize(220, 200, 431, 291);
  void* saved = std::malloc(size);
  if (saved != nullptr) getimage(220, 200, 431, 291, saved);
  banda(220, 200, 420, 280, 12);
  banda(235, 281, 431, 291, 0);
  banda(421, 215, 431, 291, 0);
  setcolor(14);
  rectangle(222, 202, 418, 278);
  rectangle(224, 204, 416, 276);
  outtextxy(230, 227, "You cannot play without");
  outtextxy(294, 244, "mouse !");
  alarma(1500, 200);
  alarma(900, 400);
  dos::sleep(5);
  if (saved != nullptr) {
    putimage(220, 200, saved, 0);
    std::free(saved);
  }
}

// The commands, each exactly as its button works it; the keys run the same.
static void cmd_help(void) {
  but_g_ap(1);
  help(1);
}
static void cmd_about(void) {
  but_g_ap(2);
  about();
}
static void cmd_sound(void) {
  but_g_ap(3);
  soun();
  dos::delay(500);
  but_g(3);
}
static void cmd_next(void) {
  but_g_ap(4);
  nex();
  dos::delay(500);
  but_g(4);
}
static void cmd_restart(void) {
  but_g_ap(5);
  restart();
  but_g(5);
}
static void cmd_top(void) {
  but_ta();
  top();
}
static void cmd_quit(void) {
  but_g_ap(6);
  iesiree();
  but_g(6);
  dos::delay(200);
}

struct hit_box {
  int16_t left, right, top, bottom;
  void (*action)(void);
};

// Tested in this order on every pass, each with a fresh read of the mouse,
// so one pass can serve more than one box.
static const hit_box boxes[8] = {
    {93, 165, 424, 448, cmd_help},    {182, 254, 424, 448, cmd_about},
    {271, 343, 424, 448, cmd_sound},  {360, 432, 424, 448, cmd_next},
    {449, 521, 424, 448, cmd_restart}, {202, 264, 157, 181, cmd_top},
    {538, 610, 424, 448, cmd_quit},   {288, 584, 84, 380, joc},
};

static const char key_letters[14] = {'A', 'H', 'N', 'Q', 'R', 'S', 'T',
                                     'a', 'h', 'n', 'q', 'r', 's', 't'};
static void (*const key_actions[7])(void) = {cmd_about, cmd_help,    cmd_next, cmd_quit,
                                             cmd_restart, cmd_sound, cmd_top};

static void console_halt(const char* format, const char* message, const char* prompt) {
  char text[256];
  std::snprintf(text, sizeof text, format, message);
  dos::cputs(text);
  dos::cputs(prompt);
  dos::getch();
}

int mibo_main(void) {
  int gdriver = 0, gmode = 0;
  int16_t errorcode, c;

  globals_start();
  dos::gettime(&tt);

  errorcode = (int16_t)registerbgidriver(egavga_driver);
  if (errorcode < 0) {
    console_halt("Graphic error:%s\n", grapherrormsg(errorcode), "Print any key to halt");
    return 1;
  }
  initgraph(&gdriver, &gmode, "");
  errorcode = (int16_t)graphresult();
  if (errorcode != 0) {
    console_halt("Graphics error: %s\n", grapherrormsg(errorcode), "Press any key to halt:");
    return 1;
  }

  ecran();

  c = (int16_t)fisi(1);
  if (c != 0) {
    iesit(c);
    dos::delay(100);
    but_g_ap(6);
    dos::delay(500);
    but_g(6);
    dos::delay(200);
    closegraph();
    return 1;
  }

  detect_mouse();
  limit_mouse();

  while (iesire != 0) {
    for (const hit_box& b : boxes) {
      // A Quit ends the pass: the button held on the board meanwhile would
      // select a figure, whose loop ends at once on the cleared flag and
      // sets it back, and the program would go on.
      if (iesire == 0) break;
      if (apasat() == 1 && xm > b.left && xm < b.right && ym > b.top && ym < b.bottom)
        b.action();
    }

    if (dos::kb_check() != 0) {
      c = (int16_t)(dos::kb_read() & 0xFF);
      int k = 0;
      while (k < 14 && key_letters[k] != c) k++;
      if (k < 14)
        key_actions[k % 7]();
      else
        alarma(1000, 100);
    }

    ceas(1, 1);

    // The window closed or the program was told to end: Quit, as if its
    // button were pressed, so that a score that beats the tenth still gets
    // its name.
    if (dos::quit_requests() > 0 && iesire != 0) cmd_quit();
  }

  closegraph();
  return 0;
}
