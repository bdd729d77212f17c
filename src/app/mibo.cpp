// The mibo program: the game in a window.
#include "platform/backend.h"
#include "platform/sdl_backend.h"
#include "ui/main.h"

int main() {
  platform_use(sdl_backend());
  return mibo_main();
}
