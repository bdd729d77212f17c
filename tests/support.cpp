#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "scores/entry.h"
#include "scores/scorefile.h"
#include "state/globals.h"

static void stuck(void) {
  std::fprintf(stderr, "virtual time ran past the test's limit: the code under test never returned\n");
  std::abort();
}

void fresh_machine(const char* start) {
  headless_start(start);
  headless_time_limit(30ull * 60 * 1000, stuck);
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  globals_start();
  headless_clear_sound_log();
}

int count_color(int l, int t, int r, int b, int c) {
  int n = 0;
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++)
      if ((int)getpixel(x, y) == c) n++;
  return n;
}

bool all_color(int l, int t, int r, int b, int c) {
  return count_color(l, t, r, b, c) == (r - l + 1) * (b - t + 1);
}

std::vector<uint8_t> screen_copy(void) {
  const uint8_t* fb = gfx_framebuffer();
  return std::vector<uint8_t>(fb, fb + SCREEN_W * SCREEN_H);
}

std::vector<std::string> sound_log(void) {
  return headless_sound_log();
}

std::string temp_dir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/mibo-test-" +
                    std::to_string(getpid()) + "-" + name;
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  return dir;
}
