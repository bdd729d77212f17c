// SPDX-License-Identifier: MIT
#include "input/mouse.h"

#include "platform/dos.h"
#include "state/globals.h"

void read_mouse(void) {
  dos::mouse_read(&xm, &ym, &buton);
}

int16_t apasat(void) {
  read_mouse();
  // Left and right together read as 3, which counts as not pressed.
  return buton == 1 ? 1 : 0;
}

void limit_mouse(void) {
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
}
