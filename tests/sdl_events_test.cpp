// The window backend in this process, on SDL's dummy video driver, fed
// events pushed into SDL's queue: what the game's reads then see.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "backend/sdl/sdl_backend.h"
#include "platform/backend.h"
#include "platform/dos.h"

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

}  // namespace
