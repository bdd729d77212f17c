// SPDX-License-Identifier: MIT
// The window backend in this process, on SDL's dummy video driver, fed
// events pushed into SDL's queue: what the game's reads then see.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"

namespace {

class Window : public ::testing::Test {
 protected:
  Backend* b = nullptr;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    input_reset();
    b = sdl_backend();
    platform_use(b);
    const char* err = nullptr;
    ASSERT_TRUE(b->open_screen(&err)) << (err ? err : "");
    dos::mouse_reset();
  }
  void TearDown() override { b->close_screen(); }

  static void push_button(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 100;
    e.button.y = 100;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void push_key(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static int16_t buttons() {
    int16_t x, y, bits;
    dos::mouse_read(&x, &y, &bits);
    return bits;
  }
};

TEST_F(Window, EachButtonHasItsBit) {
  struct {
    Uint8 button;
    int16_t bit;
  } cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
  for (auto c : cases) {
    push_button(c.button, true);
    EXPECT_EQ(buttons(), c.bit) << "button " << (int)c.button << " held";
    push_button(c.button, false);
    EXPECT_EQ(buttons(), 0) << "button " << (int)c.button << " let go";
  }
  // Held together, they add up.
  push_button(SDL_BUTTON_RIGHT, true);
  push_button(SDL_BUTTON_MIDDLE, true);
  EXPECT_EQ(buttons(), 6);
  push_button(SDL_BUTTON_RIGHT, false);
  push_button(SDL_BUTTON_MIDDLE, false);
  EXPECT_EQ(buttons(), 0);
}

TEST_F(Window, TheFullScreenSwitchNeverReachesTheGame) {
  struct {
    SDL_Keycode sym;
    Uint16 mod;
  } switches[] = {{SDLK_F11, KMOD_NONE}, {SDLK_RETURN, KMOD_LALT}, {SDLK_RETURN, KMOD_RALT},
                  {SDLK_KP_ENTER, KMOD_LALT}};
  SDL_Window* w = SDL_GetWindowFromID(1);
  ASSERT_NE(w, nullptr);
  for (auto s : switches) {
    bool full = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    push_key(s.sym, s.mod);
    EXPECT_EQ(dos::kb_check(), 0) << SDL_GetKeyName(s.sym) << " with modifiers " << s.mod;
    // The window, not the game, took it: it switched.
    EXPECT_NE((bool)(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP), full)
        << SDL_GetKeyName(s.sym) << " with modifiers " << s.mod << " did not switch the full screen";
  }
  // The same keys otherwise do reach it: F10, and Enter alone.
  push_key(SDLK_F10, KMOD_NONE);
  ASSERT_NE(dos::kb_check(), 0);
  EXPECT_EQ(dos::kb_read(), 0x4400);
  push_key(SDLK_RETURN, KMOD_NONE);
  ASSERT_NE(dos::kb_check(), 0);
  EXPECT_EQ(dos::kb_read() & 0xFF, 13);
}

// The game's idle loops poll the mouse, the keyboard and the clock and
// wait for the next second (the chronometer's, the clock's). With nothing
// happening the window sleeps in those polls until just past the second:
// the loop must see each second soon after it turns, and between seconds
// poll only a little, not spin.
TEST_F(Window, TheIdleSleepWakesForEachSecond) {
  // How late a second may be seen, and how many polls a second the sleep
  // may leave; a spinning loop makes hundreds of thousands.
  const int64_t LATE_MS = 50;
  const long POLLS_A_SECOND = 1000;
  const int SECONDS = 3;
  struct Turn {
    int second;      // as the game read it
    int64_t late_ms;  // how far into that second the wall clock was then
    long polls;       // the loop's polls from the start until then
  };
  // A picture on the glass, as the game draws its screen before it idles.
  setfillstyle(1, 1);
  bar(100, 100, 199, 199);
  std::vector<Turn> turns;
  long polls = 0;
  int last = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS + 3);
  while ((int)turns.size() <= SECONDS && std::chrono::steady_clock::now() < deadline) {
    // One pass of the main loop: eight mouse reads, a key check, the clock.
    int16_t x, y, bits;
    for (int i = 0; i < 8; i++) dos::mouse_read(&x, &y, &bits);
    dos::kb_check();
    struct time t;
    dos::gettime(&t);
    polls += 10;
    int64_t wall = b->wall_ms();
    if (t.ti_sec != last) {
      // The first pass, which starts in the middle of a second, counts
      // only as the start.
      if (last >= 0) turns.push_back({t.ti_sec, ((wall % 1000) + 1000) % 1000, polls});
      last = t.ti_sec;
    }
  }
  ASSERT_GT((int)turns.size(), SECONDS) << "the loop saw only " << turns.size() << " seconds turn in "
                                        << SECONDS + 3 << " s";
  for (size_t i = 0; i < turns.size(); i++) {
    EXPECT_LT(turns[i].late_ms, LATE_MS) << "second " << turns[i].second << " seen "
                                         << turns[i].late_ms << " ms after it came";
    if (i > 0) {
      EXPECT_EQ(turns[i].second, (turns[i - 1].second + 1) % 60) << "a second went by unseen";
      long between = turns[i].polls - turns[i - 1].polls;
      EXPECT_LT(between, POLLS_A_SECOND) << "the loop polled " << between << " times in second "
                                         << turns[i - 1].second;
    }
  }
}

}  // namespace
