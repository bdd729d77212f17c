// SPDX-License-Identifier: MIT
// Mouse keys: what each key does to the pointer and the button, the pacing
// that lets the game's polling see every click, and the driver with mouse
// keys on: keys taken never reach the queue, every other key does, the
// pointer stays in the driver's range and a missing mouse is no matter.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "backend/headless/headless.h"
#include "controls/key_pointer.h"
#include "controls/keys.h"
#include "controls/mouse_keys.h"
#include "game/squares.h"
#include "backend/headless/script.h"
#include "state/globals.h"
#include "support.h"

using mouse_keys::Button;
using mouse_keys::KeyPointer;
using mouse_keys::KeyMouse;
using mouse_keys::Pad;

namespace {

const unsigned SHIFT = KEYMOD_SHIFT, CTRL = KEYMOD_CTRL;

// Square (i, j)'s centre, where a step over the board puts the pointer.
int cx(int i) { return 304 + 33 * i; }
int cy(int j) { return 100 + 33 * j; }

// Mouse keys on the game's board, as the programs set them up.
KeyMouse on_the_board() {
  KeyMouse km;
  km.board({square_at, square_centre});
  return km;
}

struct StepCase {
  const char* what;
  uint16_t word;
  unsigned mods;
  int x, y;          // the pointer before
  bool taken;
  bool move;
  int to_x, to_y;    // where it goes, when it moves
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, MoveThePointerOrPassTheKeyOn) {
  const StepCase& c = GetParam();
  KeyMouse km = on_the_board();
  mouse_keys::Step s = km.key({c.word, c.mods}, c.x, c.y);
  EXPECT_EQ(s.taken, c.taken);
  EXPECT_EQ(s.move, c.move);
  EXPECT_EQ(s.button, Button::none);
  if (c.move) {
    EXPECT_EQ(s.x, c.to_x);
    EXPECT_EQ(s.y, c.to_y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MouseKeys, Steps,
    ::testing::Values(
        // Over the board: square to square, from wherever on the square.
        StepCase{"kp6 from the centre of (0,0) to (1,0)", 0x4D00, 0, cx(0), cy(0), true, true, cx(1), cy(0)},
        StepCase{"kp3 from (3,4) to (4,5)", 0x5100, 0, cx(3), cy(4), true, true, cx(4), cy(5)},
        StepCase{"kp7 from a corner of (5,5) to (4,4)", 0x4700, 0, 288 + 33 * 5 + 1, 84 + 33 * 5 + 1,
                 true, true, cx(4), cy(4)},
        StepCase{"kp8 from (584,380), square (8,8), to (8,7)", 0x4800, 0, 584, 380, true, true, cx(8), cy(7)},
        StepCase{"kp1 from (289,85), square (0,0), off the board", 0x4F00, 0, 289, 85, true, true, cx(-1), cy(1)},
        StepCase{"kp6 from (8,0) just off the board's right", 0x4D00, 0, cx(8), cy(0), true, true, cx(9), cy(0)},
        StepCase{"kp2 from (4,8) below the board", 0x5000, 0, cx(4), cy(8), true, true, cx(4), cy(9)},
        // Off the board: 8 pixels, landing on a square's middle.
        StepCase{"kp6 on the left panel", 0x4D00, 0, 100, 100, true, true, 108, 100},
        StepCase{"kp9 on the buttons", 0x4900, 0, 300, 440, true, true, 308, 432},
        StepCase{"kp6 onto the board lands on (0,2)'s middle", 0x4D00, 0, 283, 170, true, true, cx(0), cy(2)},
        StepCase{"kp9 to x 288, the frame, stays off the board", 0x4900, 0, 280, 100, true, true, 288, 92},
        // Shift: single pixels, on the board too.
        StepCase{"shift+kp4 off the board", 0x4B34, SHIFT, 100, 100, true, true, 99, 100},
        StepCase{"shift+kp3 on the board", 0x5133, SHIFT, cx(2), cy(2), true, true, cx(2) + 1, cy(2) + 1},
        StepCase{"shift+kp6 onto the board does not jump", 0x4D36, SHIFT, 288, 100, true, true, 289, 100},
        // The pad however the locks stand, and with Ctrl.
        StepCase{"kp6 with Num Lock on", 0x4D36, 0, 100, 100, true, true, 108, 100},
        StepCase{"ctrl+kp6", 0x7400, CTRL, 100, 100, true, true, 108, 100},
        // Ctrl with the grey arrows.
        StepCase{"ctrl+up as the BIOS gives it", 0x8DE0, 0, 100, 100, true, true, 100, 92},
        StepCase{"ctrl+down, modifier given", 0x50E0, CTRL, 100, 100, true, true, 100, 108},
        StepCase{"ctrl+left", 0x73E0, CTRL, cx(4), cy(4), true, true, cx(3), cy(4)},
        StepCase{"ctrl+shift+right", 0x74E0, CTRL | SHIFT, 100, 100, true, true, 101, 100},
        // Keys mouse keys leave alone.
        StepCase{"a plain arrow", 0x4DE0, 0, 100, 100, false, false, 0, 0},
        StepCase{"shift+up", 0x48E0, SHIFT, 100, 100, false, false, 0, 0},
        StepCase{"the main row's 6", 0x0736, 0, 100, 100, false, false, 0, 0},
        StepCase{"the main row's 5", 0x0635, 0, 100, 100, false, false, 0, 0},
        StepCase{"the grey Home", 0x47E0, 0, 100, 100, false, false, 0, 0},
        StepCase{"the grey Del", 0x53E0, 0, 100, 100, false, false, 0, 0},
        StepCase{"the pad's minus", 0x4A2D, 0, 100, 100, false, false, 0, 0},
        StepCase{"the pad's plus", 0x4E2B, 0, 100, 100, false, false, 0, 0},
        StepCase{"the pad's Enter", 0xE00D, 0, 100, 100, false, false, 0, 0},
        StepCase{"a plain space", 0x3920, 0, 100, 100, false, false, 0, 0},
        StepCase{"shift+space", 0x3920, SHIFT, 100, 100, false, false, 0, 0},
        StepCase{"h", 0x2368, 0, 100, 100, false, false, 0, 0},
        StepCase{"ctrl+h", 0x2308, CTRL, 100, 100, false, false, 0, 0},
        StepCase{"Enter", KEY_ENTER, 0, 100, 100, false, false, 0, 0}));

// Mouse keys find the square under the pointer by the game's own rule, so
// a step goes to the square next to the one the game would select. At each
// boundary between two rows: the last line of the upper row and the first
// of the lower one, with the pad's 2 and 8.
TEST(MouseKeys, StepsFromEveryRowBoundaryGoToTheNextRowTheGameSees) {
  struct {
    int y;
    int row;  // the row the game selects at y
  } const lines[] = {
      {85, 0},  {117, 0}, {118, 1}, {150, 1}, {151, 2}, {183, 2}, {184, 3}, {216, 3}, {217, 4},
      {249, 4}, {250, 5}, {282, 5}, {283, 6}, {315, 6}, {316, 7}, {348, 7}, {349, 8}, {380, 8},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE("y " + std::to_string(l.y) + ", row " + std::to_string(l.row));
    ASSERT_EQ(square_row((int16_t)l.y), l.row);
    KeyMouse km = on_the_board();
    mouse_keys::Step down = km.key({0x5000, 0}, cx(4), l.y);
    EXPECT_EQ(down.y, cy(l.row + 1));
    EXPECT_EQ(down.x, cx(4));
    mouse_keys::Step up = km.key({0x4800, 0}, cx(4), l.y);
    EXPECT_EQ(up.y, cy(l.row - 1));
  }
}

// y = 117 is the bottom line of row 0's face: pad 2 goes to row 1's centre
// through the driver, as a program sets mouse keys up.
TEST(MouseKeysDriver, Pad2FromTheBottomOfRow0GoesToRow1) {
  fresh_machine();
  mouse_keys_use(true);
  dos::mouse_reset();
  dos::mouse_move(cx(4), 117);
  EXPECT_TRUE(input_key_mods(0x5000, 0));
  EXPECT_EQ(pointer_x(), cx(4));
  EXPECT_EQ(pointer_y(), cy(1));
}

// With no board handed over, mouse keys know no squares: 8 pixels a step,
// on the board as off it.
TEST(MouseKeys, WithoutABoardEveryStepIsEightPixels) {
  KeyMouse km;
  mouse_keys::Step s = km.key({0x5000, 0}, cx(4), cy(4));
  EXPECT_TRUE(s.move);
  EXPECT_EQ(s.x, cx(4));
  EXPECT_EQ(s.y, cy(4) + 8);
  s = km.key({0x4D00, 0}, 283, 170);
  EXPECT_EQ(s.x, 291);
  EXPECT_EQ(s.y, 170);
}

// The button keys, one after another on one machine: what each does given
// what came before.
TEST(MouseKeys, ButtonKeysClickHoldAndRelease) {
  struct {
    const char* what;
    uint16_t word;
    unsigned mods;
    Button button;
    bool holding_after;
  } const sequence[] = {
      {"kp5 clicks", 0x4C00, 0, Button::click, false},
      {"ctrl+space clicks", 0x3920, CTRL, Button::click, false},
      {"kp5 with Num Lock on clicks", 0x4C35, 0, Button::click, false},
      {"kp. with nothing held does nothing", 0x5300, 0, Button::none, false},
      {"kp0 holds", 0x5200, 0, Button::hold, true},
      {"kp0 again changes nothing", 0x5230, 0, Button::none, true},
      {"moving keeps the hold", 0x4D00, 0, Button::none, true},
      {"kp. lets go", 0x532E, 0, Button::release, false},
      {"kp0 holds again", 0x5200, 0, Button::hold, true},
      {"kp5 while held lets go", 0x4C00, 0, Button::release, false},
      {"kp5 clicks once more", 0x4C00, 0, Button::click, false},
  };
  KeyMouse km;
  for (const auto& k : sequence) {
    SCOPED_TRACE(k.what);
    mouse_keys::Step s = km.key({k.word, k.mods}, 100, 100);
    EXPECT_TRUE(s.taken);
    EXPECT_EQ(s.button, k.button);
    EXPECT_EQ(km.holding(), k.holding_after);
  }
}

// Every pad name of the scripts is the pad key it says, and the chords the
// scripts name read as mouse keys read them.
TEST(MouseKeys, ScriptKeyNamesAreThePadAndTheChords) {
  const struct {
    const char* name;
    Pad pad;
  } pads[] = {{"kp0", Pad::k0}, {"kp1", Pad::k1}, {"kp2", Pad::k2}, {"kp3", Pad::k3},
              {"kp4", Pad::k4}, {"kp5", Pad::k5}, {"kp6", Pad::k6}, {"kp7", Pad::k7},
              {"kp8", Pad::k8}, {"kp9", Pad::k9}, {"KP.", Pad::dot}};
  for (const auto& p : pads)
    for (const char* prefix : {"", "shift+", "ctrl+", "Ctrl+Shift+"}) {
      std::string name = std::string(prefix) + p.name;
      SCOPED_TRACE(name);
      uint16_t word = 0;
      unsigned mods = 99;
      ASSERT_TRUE(key_of_name(name, &word, &mods));
      EXPECT_EQ(mouse_keys::pad_key(word), p.pad);
    }

  const struct {
    const char* name;
    bool known;
    uint16_t word;
    unsigned mods;
  } chords[] = {
      {"kp4", true, 0x4B00, 0},           {"shift+kp4", true, 0x4B34, SHIFT},
      {"ctrl+kp4", true, 0x7300, CTRL},   {"shift+ctrl+kp.", true, 0x9300, CTRL | SHIFT},
      {"ctrl+up", true, 0x8DE0, CTRL},    {"ctrl+down", true, 0x91E0, CTRL},
      {"ctrl+left", true, 0x73E0, CTRL},  {"ctrl+right", true, 0x74E0, CTRL},
      {"shift+up", true, KEY_UP, SHIFT},  {"ctrl+space", true, 0x3920, CTRL},
      {"up", true, KEY_UP, 0},            {"ctrl+a", false, 0, 0},
      {"ctrl+enter", false, 0, 0},        {"ctrl+ctrl+up", false, 0, 0},
      {"ctrl+", false, 0, 0},             {"kp", false, 0, 0},
      {"kp10", false, 0, 0},              {"kp-", false, 0, 0},
  };
  for (const auto& c : chords) {
    SCOPED_TRACE(c.name);
    uint16_t word = 0;
    unsigned mods = 99;
    ASSERT_EQ(key_of_name(c.name, &word, &mods), c.known);
    if (!c.known) continue;
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(mods, c.mods);
  }
  // The main row's digits are not the pad.
  for (char d = '0'; d <= '9'; d++) EXPECT_EQ(mouse_keys::pad_key(key_of_char((uint8_t)d)), Pad::none) << d;
}

// A script's key line names each key's modifiers, and a name that is no
// key refuses the line.
TEST(MouseKeys, ScriptLinesCarryTheModifiers) {
  std::vector<ScriptCommand> cmds;
  uint64_t offset = 0;
  ASSERT_EQ(script_parse_line("key ctrl+left kp5 shift+kp6 a ctrl+space", &offset, &cmds), "");
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].keys, (std::vector<uint16_t>{0x73E0, 0x4C00, 0x4D36, key_of_char('a'), 0x3920}));
  EXPECT_EQ(cmds[0].mods, (std::vector<unsigned>{CTRL, 0, SHIFT, 0, CTRL}));
  for (const char* bad : {"key ctrl+a", "key kp10", "key shift+", "key ctrl+enter"}) {
    cmds.clear();
    EXPECT_NE(script_parse_line(bad, &offset, &cmds), "") << bad;
  }
}

// ---------------------------------------------------------------- pacing

std::vector<std::pair<int, int>> moved;
void record_move(int x, int y) { moved.push_back({x, y}); }

// Steps: "click", "hold", "let", "move X Y" (mouse keys), "read", "clock"
// (a pass has ended), "waited" (a wait has ended), "hide" (the pointer is
// hidden to draw), "where" (the pointer now). What each read saw, where the pointer went, and where it stood at
// each "where".
struct PaceCase {
  const char* name;
  const char* steps;
  std::vector<int> reads;
  std::vector<std::pair<int, int>> moves;
  std::vector<std::pair<int, int>> wheres = {};
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, ReadsSee) {
  const PaceCase& c = GetParam();
  KeyPointer p;
  moved.clear();
  std::vector<int> reads;
  std::vector<std::pair<int, int>> wheres;
  std::istringstream in(c.steps);
  std::string step;
  while (in >> step) {
    if (step == "click") {
      p.push_click(record_move);
    } else if (step == "hold" || step == "let") {
      p.push_button(step == "hold", record_move);
    } else if (step == "move") {
      int x, y;
      in >> x >> y;
      p.push_move(x, y, record_move);
    } else if (step == "read") {
      reads.push_back(p.read());
    } else if (step == "clock") {
      p.clock_read(record_move);
    } else if (step == "waited") {
      p.waited(record_move);
    } else if (step == "hide") {
      p.hidden();
    } else if (step == "where") {
      wheres.push_back(moved.empty() ? std::pair<int, int>{0, 0} : moved.back());
    } else {
      ADD_FAILURE() << "no step " << step;
    }
  }
  EXPECT_EQ(reads, c.reads) << c.steps;
  EXPECT_EQ(moved, c.moves) << c.steps;
  EXPECT_EQ(wheres, c.wheres) << c.steps;
}

using Moves = std::vector<std::pair<int, int>>;

// The main loop reads eight times a pass, the selection loop once; two or
// three reads a pass tell the cases apart.
INSTANTIATE_TEST_SUITE_P(
    MouseKeys, Pacing,
    ::testing::Values(
        PaceCase{"a click is down for the whole next pass", "clock click read read clock read",
                 {1, 1, 0}, {}},
        PaceCase{"a click in mid-pass lasts to the end of the next pass",
                 "clock read click read clock read clock read", {0, 1, 1, 0}, {}},
        // Unlike a tap of the mouse, a click of the keys outlasts a wait.
        PaceCase{"a click in a wait is seen by a whole pass after it",
                 "clock read click waited read clock read clock read", {0, 1, 1, 0}, {}},
        PaceCase{"a click no read has seen is kept through waits",
                 "clock click waited waited read read clock read", {1, 1, 0}, {}},
        PaceCase{"a click being shown ends with a wait", "clock click read waited read", {1, 0}, {}},
        // The clock's tick reads the pointer, hides it and pauses.
        PaceCase{"a look before drawing leaves a click to the passes after the pause",
                 "clock click read hide waited read clock read clock read", {1, 1, 1, 0}, {}},
        PaceCase{"a click a pass has read ends with a wait, hide or not",
                 "clock click read read hide waited read", {1, 1, 0}, {}},
        PaceCase{"two clicks are two, with a pass up between them",
                 "clock click click read clock read clock read clock read", {1, 0, 1, 0}, {}},
        PaceCase{"a move waits behind a click until the click is seen out",
                 "clock move 1 1 click move 2 2 read clock read", {1, 0}, Moves{{1, 1}, {2, 2}}},
        PaceCase{"a click after a held press waits for a read to see the button up",
                 "clock hold read clock let click read clock read clock read", {1, 0, 1, 0}, {}},
        PaceCase{"a move comes at once when nothing waits", "move 5 6 read", {0}, Moves{{5, 6}}},
        PaceCase{"moves and clicks typed in a wait come after it in their order",
                 "clock read move 1 1 click move 3 3 click move 4 4 waited "
                 "read where clock read where clock read where clock read where clock read where",
                 {0, 1, 1, 0, 1, 0}, Moves{{1, 1}, {3, 3}, {4, 4}},
                 Moves{{1, 1}, {1, 1}, {3, 3}, {3, 3}, {4, 4}}},
        PaceCase{"a click behind one being shown is kept when the wait drops that one",
                 "clock click click read waited read clock read clock read", {1, 1, 1, 0}, {}},
        PaceCase{"a hold is down until let go, whatever the waits",
                 "clock hold read clock waited read clock read let read", {1, 1, 1, 0}, {}},
        PaceCase{"a hold made in a wait is down after it", "clock read hold waited read", {0, 1}, {}},
        PaceCase{"a hold let go in a wait is lost, as a press of the mouse is",
                 "clock read hold let move 2 2 waited read", {0, 0}, Moves{{2, 2}}},
        PaceCase{"a move after a hold waits for a pass to see the press",
                 "clock hold move 7 7 read clock read", {1, 1}, Moves{{7, 7}}},
        PaceCase{"a hold let go at once is seen by a whole pass",
                 "clock read hold let read read clock read", {0, 1, 1, 0}, {}}),
    [](const ::testing::TestParamInfo<PaceCase>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

TEST(MouseKeys, StepsBeyondTheQueueAreLost) {
  KeyPointer p;
  moved.clear();
  p.push_click(record_move);
  for (size_t i = 0; i < 2 * KeyPointer::MAX_WAITING; i++) p.push_move((int)i, 0, record_move);
  EXPECT_EQ(p.waiting(), KeyPointer::MAX_WAITING);
  // The wait keeps the click; the moves come once a pass has seen it.
  p.waited(record_move);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(p.read(), 1);
  p.clock_read(record_move);
  EXPECT_EQ(moved.size(), KeyPointer::MAX_WAITING);
  EXPECT_EQ(moved.back(), (std::pair<int, int>{(int)KeyPointer::MAX_WAITING - 1, 0}));
}

// ---------------------------------------------------------------- the driver

TEST(MouseKeysDriver, OffTheKeysReachTheQueueAsBefore) {
  fresh_machine();
  dos::mouse_reset();
  EXPECT_FALSE(mouse_keys_used());
  EXPECT_FALSE(input_key_mods(0x4B00, 0));
  EXPECT_FALSE(input_key_mods(0x3920, CTRL));
  ASSERT_EQ(dos::kb_check(), 1);
  EXPECT_EQ(dos::kb_read(), 0x4B00);
  EXPECT_EQ(dos::kb_read(), 0x3920);
  EXPECT_EQ(pointer_x(), 320);
}

TEST(MouseKeysDriver, OnTheTakenKeysNeverReachTheQueueAndTheRestDo) {
  fresh_machine();
  mouse_keys_use(true);
  dos::mouse_reset();
  dos::mouse_move(100, 100);
  const uint16_t taken[] = {0x4D00, 0x4D36, 0x8DE0, 0x4C00, 0x5200, 0x5300};
  for (uint16_t k : taken) EXPECT_TRUE(input_key_mods(k, 0)) << std::hex << k;
  EXPECT_TRUE(input_key_mods(0x3920, CTRL));
  input_key(0x2368);                 // h
  input_key(0x0734);                 // the main row's 6
  input_key(KEY_RIGHT);
  input_key(0x3920);                 // space
  input_key(0xE00D);                 // the pad's Enter
  std::vector<uint16_t> got;
  while (dos::kb_check()) got.push_back(dos::kb_read());
  EXPECT_EQ(got, (std::vector<uint16_t>{0x2368, 0x0734, KEY_RIGHT, 0x3920, 0xE00D}));
  // A full buffer takes no more keys, and the mouse keys still work.
  for (int i = 0; i < 20; i++) input_key(0x1E61);  // a
  // The game's passes see the clicks above out.
  struct time t;
  for (int pass = 0; pass < 8; pass++) {
    apasat();
    dos::gettime(&t);
  }
  int x = pointer_x();
  EXPECT_TRUE(input_key_mods(0x4D00, SHIFT));
  EXPECT_EQ(pointer_x(), x + 1);
  got.clear();
  while (dos::kb_check()) got.push_back(dos::kb_read());
  EXPECT_EQ(got, std::vector<uint16_t>(15, 0x1E61));
}

TEST(MouseKeysDriver, ThePointerKeepsToTheDriversRange) {
  fresh_machine();
  mouse_keys_use(true);
  dos::mouse_reset();
  // The selection loop confines the pointer to the board.
  dos::mouse_xrange(289, 584);
  dos::mouse_yrange(85, 380);
  dos::mouse_move(cx(0), cy(0));
  input_key(0x4700);  // kp7: off the board's corner
  EXPECT_EQ(pointer_x(), 289);
  EXPECT_EQ(pointer_y(), 85);
  input_key(0x5100);  // kp3: back on (1,1)
  EXPECT_EQ(pointer_x(), cx(1));
  EXPECT_EQ(pointer_y(), cy(1));
  dos::mouse_move(cx(8), cy(8));
  input_key(0x5100);
  EXPECT_EQ(pointer_x(), 584);
  EXPECT_EQ(pointer_y(), 380);
  // The whole screen's range.
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
  dos::mouse_move(626, 3);
  input_key(0x4900);  // kp9
  EXPECT_EQ(pointer_x(), 630);
  EXPECT_EQ(pointer_y(), 0);
}

// The game's own poll, apasat(), sees a key click for one pass of its loop,
// with no mouse attached at all.
TEST(MouseKeysDriver, WithoutAMouseTheDriverIsThereAndClicksAreSeen) {
  fresh_machine();
  headless_set_mouse_present(false);
  EXPECT_EQ(dos::mouse_reset(), 0) << "no mouse and no mouse keys: no driver";
  mouse_keys_use(true);
  EXPECT_NE(dos::mouse_reset(), 0);
  dos::mouse_show();
  EXPECT_TRUE(pointer_visible());
  dos::mouse_move(cx(2), cy(2));
  EXPECT_EQ(apasat(), 0);
  struct time t;
  dos::gettime(&t);  // a pass of a polling loop ends
  input_key(0x4C00);  // kp5
  EXPECT_EQ(apasat(), 1);
  EXPECT_EQ(xm, cx(2));
  EXPECT_EQ(ym, cy(2));
  EXPECT_EQ(apasat(), 1) << "down for every read of the pass";
  dos::gettime(&t);
  EXPECT_EQ(apasat(), 0);
  // Typed during a wait, a click waits for it to end, as the other keys
  // do, and is seen by a whole pass after it.
  ASSERT_EQ(headless_script("wait 100\nkey kp5\n"), 0);
  dos::delay(200);
  EXPECT_EQ(apasat(), 1);
  dos::gettime(&t);
  EXPECT_EQ(apasat(), 1);
  dos::gettime(&t);
  EXPECT_EQ(apasat(), 0);
  // A press held by kp0 lasts until kp. whatever the wait.
  input_key(0x5200);
  dos::delay(3000);
  EXPECT_EQ(apasat(), 1);
  dos::delay(3000);
  EXPECT_EQ(apasat(), 1);
  input_key(0x5300);
  dos::delay(100);
  EXPECT_EQ(apasat(), 0);
  // The hardware's buttons still count for nothing without a mouse.
  input_buttons(1);
  EXPECT_EQ(apasat(), 0);
}

// Moves and clicks typed while the game waits come after the wait in the
// order they were typed, each click on the square the pointer stood on
// when it was typed, and the keys that reach the game keep theirs.
TEST(MouseKeysDriver, KeysTypedInAWaitComeOutInTheirOrder) {
  fresh_machine();
  headless_set_mouse_present(false);
  mouse_keys_use(true);
  dos::mouse_reset();
  dos::mouse_move(cx(2), cy(2));
  struct time t;
  dos::gettime(&t);
  ASSERT_EQ(headless_script("wait 50\nkey kp6 kp5 a kp2 kp5 b kp6\n"), 0);
  dos::delay(500);
  EXPECT_EQ(pointer_x(), cx(3)) << "the move before the first click is made";
  const struct {
    int down;
    int x, y;
  } passes[] = {
      {1, cx(3), cy(2)},  // the first click, where it was typed
      {0, cx(3), cy(3)},  // the move after it; a pass sees the button up
      {1, cx(3), cy(3)},  // the second click, one square down
      {0, cx(4), cy(3)},  // then the last move
  };
  for (const auto& p : passes) {
    EXPECT_EQ(apasat(), p.down);
    EXPECT_EQ(xm, p.x);
    EXPECT_EQ(ym, p.y);
    dos::gettime(&t);
  }
  std::vector<uint16_t> got;
  while (dos::kb_check()) got.push_back(dos::kb_read());
  EXPECT_EQ(got, (std::vector<uint16_t>{key_of_char('a'), key_of_char('b')}));
}

}  // namespace
