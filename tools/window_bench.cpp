// SPDX-License-Identifier: MIT
// Timing figures of the window backend, for tools/window_bench.sh to run
// under a virtual display (a benchmark, not a test: it prints figures).
//
//   window_bench start   the whole program; prints when the first picture
//                        of the start screen reached the window, in ms
//                        after the program started, and when the first
//                        one that then stood still did (the start screen
//                        drawn whole), then quits it with SIGTERM as a
//                        closing terminal would
//   window_bench waits   opens the window and times the game's waits
//                        (delay of 10, 30, 40, 100, 500 ms) and the
//                        trace of one square of a path search (a 30 ms
//                        click and a 40 ms pause between two drawings)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/sdl/sdl_backend.h"
#include "state/globals.h"
#include "ui/main.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Median and worst of how far the times fell from `want`, in ms.
void report(const char* what, double want, std::vector<double> got) {
  std::vector<double> off;
  for (double g : got) off.push_back(g - want);
  std::sort(off.begin(), off.end());
  double worst = std::max(-off.front(), off.back());
  std::printf("%-22s %4.0f ms: median %+6.2f ms, worst %+6.2f ms (%zu runs, %+.2f .. %+.2f)\n", what,
              want, off[off.size() / 2], worst, off.size(), off.front(), off.back());
}

int waits() {
  platform_use(sdl_backend());
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  if (graphresult() != 0) {
    std::fprintf(stderr, "window_bench: no window\n");
    return 1;
  }
  globals_start();
  dos::mouse_reset();
  sunet = 1;
  for (int ms : {10, 30, 40, 100, 500}) {
    int runs = ms >= 500 ? 10 : 40;
    std::vector<double> got;
    for (int k = 0; k < runs; k++) {
      // A little drawing first, as the game draws between its waits.
      setfillstyle(1, k % 16);
      bar(0, 0, 20, 20);
      auto t = Clock::now();
      dos::delay((uint16_t)ms);
      got.push_back(ms_since(t));
    }
    report("delay", ms, got);
  }
  std::vector<double> got;
  for (int k = 0; k < 40; k++) {
    auto t = Clock::now();
    tokulet(3, 1 + k % 9, 1 + k / 9 % 9);
    alarma(30, 30);
    dos::delay(40);
    clear_square(k % 9, k / 9 % 9);
    got.push_back(ms_since(t));
  }
  report("trace of one square", 70, got);
  closegraph();
  return 0;
}

void quit_later() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(getpid(), SIGTERM);
}

int start() {
  platform_use(sdl_backend());
  platform_catch_quit_signals();
  std::thread(quit_later).detach();
  int status = mibo_main();
  double first = sdl_first_picture_ms();
  if (first < 0) {
    std::printf("first picture: none\n");
    return 1;
  }
  double still = sdl_first_still_picture_ms();
  std::printf("first picture: %.1f ms after start; the start screen whole: ", first);
  if (still < 0)
    std::printf("never stood still\n");
  else
    std::printf("%.1f ms\n", still);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "waits")) return waits();
  if (argc == 2 && !std::strcmp(argv[1], "start")) return start();
  std::fprintf(stderr, "usage: window_bench start|waits\n");
  return 2;
}
