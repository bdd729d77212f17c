// The mibo program in a web page.
#include <cstdio>

#include "platform/backend.h"
#include "backend/web/web_backend.h"
#include "game/squares.h"
#include "state/globals.h"
#include "ui/main.h"

int main() {
  // The Top 10 is read at start: the browser's storage must be in first.
  if (!web_storage_open()) std::fprintf(stderr, "mibo: the browser keeps no storage for this page; the Top 10 lasts only this visit\n");
  platform_use(web_backend());
  mouse_keys_board(square_at, square_centre);
  // The Marks switch beside Mouse keys: as the page opened, then as the
  // player turns it.
  figure_marks = web_page_marks();
  web_on_marks([](bool on) { figure_marks = on; });
  int status = mibo_main();
  web_ended(status);
  return status;
}
