// SPDX-License-Identifier: MIT
// The game in its window with a game controller of SDL's own making (a
// virtual joystick) plugged in, for the window tests to play with a
// controller alone. What the controller does comes as lines through a
// named pipe:
//
//   down NAME | up NAME        a button (SDL's names: a, b, start, dpup, ...)
//   axis NAME VALUE            an axis (leftx, righty, ...), -32768..32767
//   unplug | plug              pulled out, plugged in again
//
//   pad_window DATA_DIR PIPE END_DUMP
//
// The game's files are read and written in DATA_DIR; as it ends, the
// game's state goes to END_DUMP (the state dump of mibo-script), and the
// status is the game's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/script/state_dump.h"
#include "backend/sdl/sdl_backend.h"
#include "game/squares.h"
#include "platform/backend.h"
#include "ui/main.h"

namespace {

std::atomic<bool> ending{false};

// The controller's side: waits for the window's controllers to be looked
// for, plugs one in, and carries out the pipe's lines until told to end.
void controller(const char* pipe) {
  while (!ending && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SDL_Joystick* joy = nullptr;
  int index = -1;
  auto plug = [&] {
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    joy = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joy) std::fprintf(stderr, "pad_window: no virtual controller: %s\n", SDL_GetError());
  };
  auto unplug = [&] {
    if (joy) SDL_JoystickClose(joy);
    joy = nullptr;
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    index = -1;
  };
  if (!ending) plug();
  while (!ending) {
    FILE* in = std::fopen(pipe, "r");
    if (!in) break;
    char line[256];
    while (!ending && std::fgets(line, sizeof line, in)) {
      char word[32] = {0}, name[32] = {0};
      int value = 0;
      int n = std::sscanf(line, "%31s %31s %d", word, name, &value);
      if (n < 1) continue;
      std::string w = word;
      if (w == "end") {
        ending = true;
      } else if (w == "plug") {
        if (!joy) plug();
      } else if (w == "unplug") {
        unplug();
      } else if ((w == "down" || w == "up") && n >= 2 && joy) {
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
        if (b == SDL_CONTROLLER_BUTTON_INVALID) std::fprintf(stderr, "pad_window: no button %s\n", name);
        else SDL_JoystickSetVirtualButton(joy, b, w == "down" ? SDL_PRESSED : SDL_RELEASED);
      } else if (w == "axis" && n == 3 && joy) {
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
        if (a == SDL_CONTROLLER_AXIS_INVALID) std::fprintf(stderr, "pad_window: no axis %s\n", name);
        else SDL_JoystickSetVirtualAxis(joy, a, (Sint16)value);
      } else {
        std::fprintf(stderr, "pad_window: what is '%s'?\n", w.c_str());
      }
    }
    std::fclose(in);
  }
  // The game ended: SDL is gone with the window, and the controller with
  // it. (The driver sends nothing after the Start that quits.)
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) unplug();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pad_window DATA_DIR PIPE END_DUMP\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  const char* pipe = argv[2];
  std::thread pad(controller, pipe);
  platform_use(sdl_backend());
  mouse_keys_board(square_at, square_centre);
  int status = mibo_main();
  if (!state_dump_write(argv[3])) std::fprintf(stderr, "pad_window: cannot write %s\n", argv[3]);
  // The controller's thread may be waiting for a writer of the pipe, or for
  // its next line: one of its own ends it.
  ending = true;
  int fd = open(pipe, O_WRONLY | O_NONBLOCK);
  if (fd >= 0) {
    const char end[] = "end\n";
    if (write(fd, end, sizeof end - 1) < 0) std::perror(pipe);
    close(fd);
  }
  pad.join();
  return status;
}
