// The mibo program: the game in a window.
#include "platform/backend.h"
#include "platform/sdl_backend.h"
#include "ui/main.h"

int main() {
  platform_use(sdl_backend());
  // A closed terminal or a logout ends the game through its Quit, as the
  // window's close button does.
  platform_catch_quit_signals();
  return mibo_main();
}
