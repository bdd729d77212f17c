// SPDX-License-Identifier: MIT
// The console's wait on the headless backend reading the real standard
// input, as mibo-script sets it up. Its screen always opens, so the game
// never reaches the halt prompt there; this prints the prompt itself, waits
// for one key and says what the wait returned.
#include <cstdio>

#include "platform/dos.h"
#include "backend/headless/headless.h"

int main() {
  headless_start();
  headless_console_from_stdin(true);
  dos::cputs("Press any key to halt:");
  int c = dos::getch();
  std::printf("\nkey %d\n", c);
  return 1;
}
