// SPDX-License-Identifier: MIT
#include "input/bracket.h"

#include "input/mouse.h"
#include "platform/dos.h"
#include "state/globals.h"

void bracket_open(void) {
  read_mouse();
  dos::mouse_hide();
}

void bracket_close(void) {
  // Shown first, because mouse_move releases waiting controller steps only when no hide is
  // outstanding.
  dos::mouse_show();
  dos::mouse_move(xm, ym);
}
