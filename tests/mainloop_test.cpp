// SPDX-License-Identifier: MIT
// The main loop driven through the whole program on the headless backend:
// hit boxes, the key table, the beeps and the end of the loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "input/mouse.h"
#include "backend/headless/headless.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "ui/main.h"
#include "support.h"
#include "tone_log.h"

namespace {

// Runs the whole program in a fresh folder holding a valid Top 10 with
// scores too high for a new game to enter, feeding it the script.
struct Program {
  int status = -1;
  // limit_fn, when given, is called once virtual time passes limit_ms.
  explicit Program(const std::string& script, const char* name, uint64_t limit_ms = 0,
                   void (*limit_fn)(void) = nullptr) {
    TempDir here(TempDir::enter, name);
    fresh_machine();
    for (int k = 0; k < 10; k++) {
      std::snprintf(nume[k], sizeof nume[k], "player%d", k);
      pct[k] = (int16_t)(1000 - k);
    }
    EXPECT_EQ(fisi(2), 0);
    // The program starts from its start-up values, as a new process would.
    fresh_machine();
    EXPECT_EQ(headless_script(script), 0);
    if (limit_fn) headless_time_limit(limit_ms, limit_fn);
    status = mibo_main();
    if (limit_fn) headless_time_limit(0, nullptr);
  }
};

TEST(MainLoop, QuitsOnEitherCase) {
  for (const char* k : {"q", "Q"}) {
    Program p(std::string("wait 2000\nkey ") + k + "\n", "quit");
    EXPECT_EQ(p.status, 0) << k;
    EXPECT_EQ(iesire, 0) << k;
  }
}

// Quit clicked, and before its pass over the boxes is done the button is
// down on a figure (Quit took its time over the table's places): the pass
// ends with the Quit, and the figure is not selected behind it.
bool still_running = false;
void not_ended(void) {
  still_running = true;
  input_quit_request();
}

TEST(MainLoop, AQuitIsNotUndoneByAPressOnTheBoard) {
  still_running = false;
  Program p("wait 1000\nclick 563 430\nwait 100\nmove 502 232\ndown\nwait 1500\nup\n",
            "quit-then-press", 20000, not_ended);
  EXPECT_EQ(p.status, 0);
  EXPECT_FALSE(still_running) << "the program went on after its Quit";
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(iesire, 0);
}

// A click counts only strictly inside a box: the face's own edge lines do
// not, and neither does left and right pressed together.
struct ClickCase {
  const char* what;
  const char* input;
  int16_t sunet_after;   // the Sound command flips it (it is 1 after start)
  int16_t next_after;    // the Next command flips it (1 at start)
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class Clicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(Clicks, WorkOnlyInsideTheBox) {
  const ClickCase& c = GetParam();
  Program p(std::string("wait 2000\n") + c.input + "\nwait 1000\nkey q\n", "click");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(sunet, c.sunet_after);
  EXPECT_EQ(next, c.next_after);
}

INSTANTIATE_TEST_SUITE_P(
    MainLoop, Clicks,
    ::testing::Values(
        ClickCase{"sound inside", "click 307 436", 0, 1},
        ClickCase{"sound left edge", "click 271 436", 1, 1},
        ClickCase{"sound right edge", "click 343 436", 1, 1},
        ClickCase{"sound top edge", "click 307 424", 1, 1},
        ClickCase{"sound bottom edge", "click 307 448", 1, 1},
        ClickCase{"next inside", "click 396 436", 1, 0},
        ClickCase{"next left edge", "click 360 436", 1, 1},
        ClickCase{"between sound and next", "click 350 436", 1, 1},
        ClickCase{"left and right together", "move 307 436\ndown\nrdown\nwait 100\nup\nrup", 1, 1},
        ClickCase{"right alone", "move 307 436\nrdown\nwait 100\nrup", 1, 1}),
    [](const ::testing::TestParamInfo<ClickCase>& i) {
      std::string n = i.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(MainLoop, HelpEdgesOpenNothing) {
  // The Help window would play its rising run (1020 Hz is its second tone).
  for (const char* at : {"93 436", "165 436", "129 424", "129 448"}) {
    Program p(std::string("wait 2000\nclick ") + at + "\nwait 2000\nkey q\n", "helpedge");
    EXPECT_EQ(count_started(1020), 0) << at;
  }
}

TEST(MainLoop, KeysOutsideTheTableBeep) {
  // "x", an arrow key and a function key: 1000 Hz for 100 ms, nothing else.
  for (const char* k : {"x", "up", "f1", "esc"}) {
    Program p(std::string("wait 2000\nkey ") + k + "\nwait 1000\nkey q\n", "beep");
    bool found = false;
    for (const Tone& t : tones())
      if (t.hz == 1000 && t.start_ms >= 2000) {
        EXPECT_EQ(t.length_ms, 100) << k;
        found = true;
      }
    EXPECT_TRUE(found) << k;
    EXPECT_EQ(sunet, 1) << k;
    EXPECT_EQ(next, 1) << k;
  }
}

TEST(MainLoop, LetterKeysWorkTheirButtons) {
  Program p("wait 2000\nkey s\nwait 1000\nkey N\nwait 1000\nkey q\n", "letters");
  EXPECT_EQ(sunet, 0);
  EXPECT_EQ(next, 0);
}

// Holding the button on Sound repeats the command on every pass, and each
// pass waits 500 ms with the button down: about two toggles a second.
TEST(MainLoop, HeldSoundTogglesTwiceASecond) {
  struct Hold {
    int ms;
    int toggles;
  };
  for (Hold h : {Hold{200, 1}, Hold{700, 2}, Hold{1250, 3}, Hold{1750, 4}}) {
    Program p("wait 2000\nmove 307 436\ndown\nwait " + std::to_string(h.ms) +
                  "\nup\nwait 1000\nkey q\n",
              "hold");
    EXPECT_EQ(sunet, h.toggles % 2 == 0 ? 1 : 0) << h.ms;
  }
}

}  // namespace
