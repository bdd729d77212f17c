// SPDX-License-Identifier: MIT
#include "support.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "game/squares.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "scores/entry.h"
#include "scores/scorefile.h"
#include "state/globals.h"

// Puts the one headless machine into a known state, reads back its pixels and speaker log, and
// gives a test a folder of its own. The restart has to come first, since the screen and sound
// helpers keep no state and look at whatever the machine holds. Its time limit ends in this hook,
// which aborts the whole test process because a loop that never returns can't reach an assertion.
static void stuck(void) {
  std::fprintf(stderr, "virtual time ran past the test's limit: the code under test never returned\n");
  std::abort();
}

void fresh_machine(const char* start) {
  headless_start(start);
  mouse_keys_board(square_at, square_centre);
  // 1,800,000 ms of virtual time, so half an hour on the machine's clock, not the host's.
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
  // Both edges count: 37..46 by 310..320 needs 10 * 11 = 110 matches.
  return count_color(l, t, r, b, c) == (r - l + 1) * (b - t + 1);
}

std::vector<uint8_t> screen_copy(void) {
  const uint8_t* fb = gfx_framebuffer();
  return std::vector<uint8_t>(fb, fb + SCREEN_W * SCREEN_H);
}

std::vector<std::string> sound_log(void) {
  return headless_sound_log();
}

TempDir::TempDir(Mode mode, const std::string& label) {
  std::string name = label;
  if (name.empty()) {
    // Null when no test is running, hence the fallback name.
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    name = t ? std::string(t->test_suite_name()) + "." + t->name() : "outside-a-test";
  }
  // Parameterized names hold '/', and a label may hold blanks or quotes.
  for (char& ch : name)
    if (!std::isalnum((unsigned char)ch) && ch != '-' && ch != '.') ch = '_';
  if (name.size() > 80) name.resize(80);
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/mibo-test-" + name + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  path_ = buf.data();
  if (mode == enter) {
    std::error_code ec;
    back_to_ = std::filesystem::current_path(ec).string();
    if (ec || back_to_.empty() || chdir(path_.c_str()) != 0) {
      std::perror(path_.c_str());
      std::abort();
    }
  }
}

TempDir::~TempDir() {
  // Leave the folder before deleting it, or the process would keep a working directory that no
  // longer exists.
  if (!back_to_.empty() && chdir(back_to_.c_str()) != 0)
    ADD_FAILURE() << "could not go back to " << back_to_ << ": " << std::strerror(errno);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (ec) ADD_FAILURE() << "could not remove " << path_ << ": " << ec.message();
}
