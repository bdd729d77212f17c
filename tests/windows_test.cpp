// SPDX-License-Identifier: MIT
// The Help, About and Top 10 windows: their tones, their texts, the loop
// that waits for Cancel or C while the clock goes on, and the board and
// button given back on closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "game/gameover.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "backend/headless/headless.h"
#include "scores/scorefile.h"
#include "scores/table.h"
#include "state/globals.h"
#include "ui/buttons.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

struct Window {
  const char* name;
  void (*open)(void);
};

void open_help(void) { help(1); }

const Window windows[] = {{"help", open_help}, {"about", about}, {"top", top}};

void empty_board(void) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = -1;
}

// A machine with a mouse, the sound on and the board empty.
void machine(void) {
  fresh_machine();
  empty_board();
  dos::mouse_reset();
  dos::mouse_show();
  sunet = 1;
}

// Runs the window with the script, and tells when its falling run began.
struct WindowRun {
  uint64_t took = 0;
  long closing_at = -1;   // ms after opening that the first falling tone started
};

WindowRun run(const Window& w, const std::string& script) {
  EXPECT_EQ(headless_script(script), 0);
  WindowRun r;
  uint64_t t0 = headless_now_ms();
  w.open();
  r.took = headless_now_ms() - t0;
  for (const Tone& t : tones())
    if (t.hz == 1600) {
      r.closing_at = (long)(t.start_ms - (long)t0);
      break;
    }
  return r;
}

std::vector<int> rising(void) {
  std::vector<int> f;
  for (int i = 0; i < 25; i++) f.push_back(1000 + 20 * i);
  return f;
}

std::vector<int> falling(void) {
  std::vector<int> f;
  for (int i = 0; i < 25; i++) f.push_back(1600 - 20 * i);
  return f;
}

// A C typed while the window opens waits in the keyboard buffer and closes
// the window in the first pass: 25 rising tones, the press, 25 falling.
TEST(Windows, TonesAroundAKeyTypedWhileOpening) {
  for (const Window& w : windows) {
    machine();
    WindowRun r = run(w, "key c\n");
    std::vector<int> want = rising();
    std::vector<int> down = falling();
    want.insert(want.end(), down.begin(), down.end());
    EXPECT_EQ(started(), want) << w.name;
    for (const Tone& t : tones()) EXPECT_EQ(t.length_ms, 20) << w.name << " " << t.hz;
    EXPECT_EQ(sound_log().size(), 100u) << w.name << ": each tone ends before the next";
    // 500 ms of tones, the press of 500 + 100 ms, 500 ms of tones.
    EXPECT_GE(r.closing_at, 1100) << w.name;
    EXPECT_LE(r.closing_at, 1102) << w.name;
    EXPECT_GE(r.took, 1600u) << w.name;
    EXPECT_LE(r.took, 1603u) << w.name;
    EXPECT_EQ(iesire, 1) << w.name;
    EXPECT_EQ(dos::kb_check(), 0) << w.name;
    EXPECT_TRUE(pointer_visible()) << w.name;
  }
}

// The keys of a window: C in either case closes it, every other key beeps.
TEST(Windows, KeysCloseOrBeep) {
  struct Case {
    const char* key;
    bool closes;
  };
  const Case cases[] = {{"C", true},    {"c", true},     {"x", false},  {"q", false},
                        {"esc", false}, {"f1", false},   {"up", false}, {"enter", false},
                        {"space", false}};
  for (const Window& w : windows)
    for (Case c : cases) {
      machine();
      WindowRun r = run(w, std::string("wait 700\nkey ") + c.key + "\nwait 700\nkey c\n");
      std::string what = std::string(w.name) + " " + c.key;
      // The rising run plays 1000 Hz once; a beep is the second.
      EXPECT_EQ(count_started(1000), c.closes ? 1 : 2) << what;
      if (c.closes) {
        EXPECT_GE(r.closing_at, 1300) << what;
        EXPECT_LE(r.closing_at, 1303) << what;
      } else {
        for (const Tone& t : tones())
          if (t.hz == 1000 && t.start_ms >= 600) {
            EXPECT_GE(t.start_ms, 700) << what;
            EXPECT_LE(t.start_ms, 702) << what;
          }
        EXPECT_GE(r.closing_at, 2000) << what;
        EXPECT_LE(r.closing_at, 2004) << what;
      }
      EXPECT_EQ(iesire, 1) << what;
    }
}

// Cancel counts only strictly inside its face, and as soon as a held
// button is over it, wherever the press began.
TEST(Windows, CancelHitBox) {
  struct Case {
    const char* what;
    const char* input;
    long closing_at;   // -1: only the C typed later closes
  };
  const Case cases[] = {
      {"inside", "move 437 339\ndown\nwait 100\nup", 600 + 700},
      {"inside corner", "move 402 328\ndown\nwait 100\nup", 600 + 700},
      {"other corner", "move 472 350\ndown\nwait 100\nup", 600 + 700},
      {"left edge", "move 401 339\ndown\nwait 100\nup", -1},
      {"right edge", "move 473 339\ndown\nwait 100\nup", -1},
      {"top edge", "move 437 327\ndown\nwait 100\nup", -1},
      {"bottom edge", "move 437 351\ndown\nwait 100\nup", -1},
      {"right button", "move 437 339\nrdown\nwait 100\nrup", -1},
      {"both buttons", "move 437 339\ndown\nrdown\nwait 100\nup\nrup", -1},
      {"held onto it", "move 200 200\ndown\nwait 100\nmove 437 339\nwait 100\nup", 700 + 700},
  };
  for (const Case& c : cases) {
    machine();
    WindowRun r = run(windows[0], std::string("wait 600\n") + c.input + "\nwait 1000\nkey c\n");
    if (c.closing_at > 0) {
      EXPECT_GE(r.closing_at, c.closing_at) << c.what;
      EXPECT_LE(r.closing_at, c.closing_at + 3) << c.what;
    } else {
      // Closed by the C: after the click's time and the 1000 ms wait.
      EXPECT_GE(r.closing_at, 1700 + 600) << c.what;
    }
    EXPECT_EQ(count_started(1000), 1) << c.what;
    EXPECT_EQ(iesire, 1) << c.what;
  }
}

// A key already waiting when Cancel is clicked is read in the same pass.
TEST(Windows, KeyWaitingAtACancelClick) {
  machine();
  WindowRun beep = run(windows[1], "wait 600\nmove 437 339\ndown\nkey x\nwait 100\nup\n");
  EXPECT_EQ(count_started(1000), 2);
  for (const Tone& t : tones())
    if (t.hz == 1000 && t.start_ms > 100) {
      EXPECT_GE(t.start_ms, 600 + 700);
      EXPECT_LE(t.start_ms, 600 + 703);
    }
  EXPECT_GE(beep.closing_at, 600 + 700 + 100);
  EXPECT_LE(beep.closing_at, 600 + 700 + 103);

  machine();
  WindowRun twice = run(windows[1], "wait 600\nmove 437 339\ndown\nkey c\nwait 100\nup\n");
  EXPECT_EQ(count_started(1000), 1);
  EXPECT_GE(twice.closing_at, 600 + 700 + 600);
  EXPECT_LE(twice.closing_at, 600 + 700 + 603);
}

// Entered with the loop flag already down, a window runs no pass.
TEST(Windows, EnteredWithTheFlagDownClosesAtOnce) {
  for (const Window& w : windows) {
    machine();
    iesire = 0;
    WindowRun r = run(w, "key c\n");
    EXPECT_EQ(iesire, 1) << w.name;
    EXPECT_NE(dos::kb_check(), 0) << w.name << ": the key stays unread";
    EXPECT_GE(r.took, 1000u) << w.name;
    EXPECT_LE(r.took, 1002u) << w.name;
    EXPECT_EQ(started().size(), 50u) << w.name;
  }
}

TEST(Windows, SoundOffKeepsTheTiming) {
  for (const Window& w : windows) {
    machine();
    sunet = 0;
    WindowRun r = run(w, "wait 800\nkey x\nwait 300\nkey C\n");
    EXPECT_TRUE(started().empty()) << w.name;
    // The key at 800 ms and its silent beep, the C at 1100 ms, the press
    // of 600 ms, then the 500 ms of the falling run.
    EXPECT_GE(r.took, 2200u) << w.name;
    EXPECT_LE(r.took, 2204u) << w.name;
  }
}

// The clock keeps going while a window is open, also in the pass that
// closes it: the C worked at `key_at` ms ends that pass 600 ms later.
TEST(Windows, ClockRunsMeanwhile) {
  struct Case {
    int key_at;
    uint32_t ticks;
  };
  for (const Window& w : windows)
    for (Case c : {Case{700, 1}, Case{4200, 4}, Case{4500, 5}}) {
      machine();
      dos::gettime(&tt);
      run(w, "wait " + std::to_string(c.key_at) + "\nkey c\n");
      EXPECT_EQ(q, c.ticks) << w.name << " " << c.key_at;
    }
}

// The window as it stands when C is worked, caught at the 500 ms wait of
// the pressed Cancel.
std::vector<uint8_t> window_shown(const Window& w) {
  std::vector<uint8_t> seen;
  WaitSpy spy(platform_backend());
  spy.on_wait = [&](uint64_t, uint64_t len) {
    if (len == 500 && seen.empty()) seen = screen_copy();
  };
  platform_use(&spy);
  EXPECT_EQ(headless_script("key c\n"), 0);
  w.open();
  platform_use(spy.inner);
  return seen;
}

struct Placed {
  int x, y;
  const char* text;
};

void expect_texts(const std::vector<uint8_t>& seen, const std::vector<Placed>& texts,
                  const char* what) {
  for (const Placed& p : texts)
    EXPECT_TRUE(text_at(seen, p.x, p.y, p.text, 4, 7)) << what << ": \"" << p.text << "\"";
}

// The dialog frame over exactly the board's area.
void expect_dialog(const std::vector<uint8_t>& seen, const char* what) {
  EXPECT_EQ(pixel(seen, 287, 200), 15) << what;   // the light bevels
  EXPECT_EQ(pixel(seen, 437, 83), 15) << what;
  EXPECT_EQ(pixel(seen, 586, 200), 8) << what;    // the dark ones
  EXPECT_EQ(pixel(seen, 437, 383), 8) << what;
  EXPECT_EQ(pixel(seen, 320, 365), 7) << what;
  EXPECT_EQ(pixel(seen, 285, 200), 0) << what << ": nothing drawn outside";
  EXPECT_EQ(pixel(seen, 589, 200), 0) << what << ": nothing drawn outside";
}

TEST(Windows, HelpTexts) {
  machine();
  std::vector<uint8_t> seen = window_shown(windows[0]);
  ASSERT_FALSE(seen.empty());
  expect_dialog(seen, "help");
  expect_texts(seen,
               {{410, 105, "HELP"},
                {310, 130, "   The purpose of the game is to"},
                {310, 142, "score  points. Your  score  will"},
                {310, 154, "increase  when  you  build up  a"},
                {310, 166, "horizontal, vertical or diagonal"},
                {310, 178, "line consisting  of five or more"},
                {310, 190, "one_color little mibos."},
                {310, 202, "   You  can make  these lines by"},
                {310, 214, "moving   little   mibos   across"},
                {310, 226, "vacant squares."},
                {310, 238, "Remark - White little  mibos can"},
                {310, 250, "    be combined with every color"},
                {310, 262, "       - Black little  mibos can"},
                {310, 274, "    be  combined  with no  other"},
                {390, 306, "GOOD  LUCK !"}},
               "help");
}

TEST(Windows, AboutTexts) {
  machine();
  std::vector<uint8_t> seen = window_shown(windows[1]);
  ASSERT_FALSE(seen.empty());
  expect_dialog(seen, "about");
  expect_texts(seen, {{410, 105, "ABOUT"}, {350, 140, "MIBO"}, {310, 200, "Office :"}}, "about");
  // The maker's line, seven contact lines 10 apart and the country: some
  // red text on each of those rows.
  std::vector<Placed> rows = {{326, 165, ""}, {410, 300, ""}};
  for (int y = 210; y <= 270; y += 10) rows.push_back({310, y, ""});
  for (const Placed& p : rows) {
    int red = 0;
    for (int y = p.y; y < p.y + 8; y++)
      for (int x = p.x; x < 572; x++) red += pixel(seen, x, y) == 4;
    EXPECT_GT(red, 20) << "row " << p.y;
    // Nothing left of where the line starts.
    for (int y = p.y; y < p.y + 8; y++)
      for (int x = 302; x < p.x; x++) EXPECT_NE(pixel(seen, x, y), 4) << x << "," << y;
  }
}

TEST(Windows, TopShowsTheTable) {
  machine();
  const char* names[10] = {"Anna      ", "Bert", "", "Dora      ", "E",
                           "Frank     ", "Gina G.", "Hugo      ", "I", "0123456789"};
  const int16_t scores[10] = {32767, 4000, 300, 300, 25, 7, 0, 0, 0, 0};
  for (int k = 0; k < 10; k++) {
    std::memset(nume[k], 0, sizeof nume[k]);
    std::strncpy(nume[k], names[k], 10);
    pct[k] = scores[k];
  }
  std::vector<uint8_t> seen = window_shown(windows[2]);
  ASSERT_FALSE(seen.empty());
  expect_dialog(seen, "top");
  EXPECT_TRUE(text_at(seen, 410, 105, "TOP 10", 4, 7));
  for (int k = 0; k < 10; k++) {
    int y = 150 + 15 * k;
    EXPECT_TRUE(text_at(seen, 400, y, names[k], 4, 7)) << k;
    EXPECT_TRUE(text_right_of(seen, 530, y, std::to_string(scores[k]).c_str(), 4, 7)) << k;
    EXPECT_TRUE(text_right_of(seen, 360, y, std::to_string(k + 1).c_str(), 4, 7)) << k;
  }
  // The sunken panel: dark grey above and left, white below and right.
  EXPECT_EQ(pixel(seen, 331, 200), 8);
  EXPECT_EQ(pixel(seen, 437, 134), 8);
  EXPECT_EQ(pixel(seen, 544, 200), 15);
  EXPECT_EQ(pixel(seen, 437, 311), 15);
  // The justification is back to left and top for whoever draws next.
  outtextxy(20, 20, "L");
  EXPECT_TRUE(text_at(20, 20, "L", getcolor()));
}

// After closing, the board area shows the board as it was, and the
// window's button is raised again.
TEST(Windows, BoardAndButtonGivenBack) {
  struct Case {
    const Window& w;
    void (*press)(void);
    int l, t, r, b;   // the button with its outline
  };
  const Case cases[] = {
      {windows[0], [] { but_g_ap(1); }, 92, 423, 166, 449},
      {windows[1], [] { but_g_ap(2); }, 181, 423, 255, 449},
      {windows[2], [] { but_ta(); }, 201, 156, 265, 182},
  };
  for (const Case& c : cases) {
    machine();
    ecran();
    // Figures of every kind on the board, the way a game leaves them.
    for (int i = 0; i < 9; i++)
      for (int j = 0; j < 9; j++) tabela[i][j] = (int16_t)((i + 2 * j) % 10 - 1);
    redraw_board();
    std::vector<uint8_t> before = screen_copy();
    c.press();
    run(c.w, "wait 300\nkey c\n");
    std::vector<uint8_t> after = screen_copy();
    int board_diff = 0, button_diff = 0;
    for (int y = 82; y <= 384; y++)
      for (int x = 286; x <= 588; x++) board_diff += before[y * SCREEN_W + x] != after[y * SCREEN_W + x];
    for (int y = c.t; y <= c.b; y++)
      for (int x = c.l; x <= c.r; x++) button_diff += before[y * SCREEN_W + x] != after[y * SCREEN_W + x];
    EXPECT_EQ(board_diff, 0) << c.w.name;
    EXPECT_EQ(button_diff, 0) << c.w.name;
    EXPECT_TRUE(pointer_visible()) << c.w.name;
  }
}

}  // namespace
