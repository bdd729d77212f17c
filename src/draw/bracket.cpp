/*
 * Callers draw between the two calls, while the pointer is hidden; closing shows it at (xm, ym).
 */
#include "draw/bracket.h"

#include "platform/dos.h"

void bracket_open(void) {
  dos::mouse_read();
  dos::mouse_hide();
}

void bracket_close(void) {
  dos::mouse_show();
  dos::mouse_move(xm, ym);
}
