// SPDX-License-Identifier: MIT
// A quit signal ends the window's sleep in SDL's event wait: the handler's
// byte in the pipe comes out as an SDL event, while the wake is running
// and never after it stopped. No display is needed: SDL's event queue
// alone.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>

#include "backend/sdl/sdl_signal_wake.h"

namespace {

SdlSignalWake* wake = nullptr;

// What the platform's quit handler does for the window (dos.cpp).
void on_signal(int) {
  if (wake) wake->signalled();
}

class SignalWake : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(0, SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, &old_);
    wake = &wake_;
  }
  void TearDown() override {
    wake_.stop();
    wake = nullptr;
    sigaction(SIGUSR1, &old_, nullptr);
    SDL_Quit();
  }
  // Whether an event of the wake's kind is waiting, or comes within the
  // wait (which a failure alone sits out).
  static bool woken(int ms) {
    SDL_Event e;
    while (SDL_WaitEventTimeout(&e, ms))
      if (e.type == SDL_USEREVENT) return true;
    return false;
  }
  SdlSignalWake wake_;
  struct sigaction old_ {};
};

TEST_F(SignalWake, EachSignalEndsTheEventWait) {
  ASSERT_TRUE(wake_.start());
  for (int round = 0; round < 3; round++) {
    raise(SIGUSR1);
    EXPECT_TRUE(woken(5000)) << "signal " << round;
  }
}

TEST_F(SignalWake, StoppedItPushesNothingAndStartsAgain) {
  ASSERT_TRUE(wake_.start());
  wake_.stop();
  raise(SIGUSR1);
  SDL_PumpEvents();
  SDL_Event e;
  int pushed = 0;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_USEREVENT) pushed++;
  EXPECT_EQ(0, pushed);
  // A window opened again (initgraph after closegraph) wakes again.
  ASSERT_TRUE(wake_.start());
  raise(SIGUSR1);
  EXPECT_TRUE(woken(5000));
}

}  // namespace
