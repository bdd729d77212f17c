// SPDX-License-Identifier: MIT
// A game controller turned into the keys of mouse keys and the keys it
// types: each case a few things the controller does at given times, and
// what comes out by a given time. Then the controller on the headless
// machine's driver: present with no mouse, the pointer driven, plugged and
// pulled out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "backend/headless/headless.h"
#include "controls/pad_mouse.h"
#include "backend/headless/script.h"
#include "support.h"

namespace {

using mouse_keys::PadMouse;
using mouse_keys::PadOut;

// "b:NAME:1" a button down, "b:NAME:0" up, "x:AXIS:VALUE" an axis, at ms.
struct Event {
  int ms;
  std::string what;
};

std::string shown(const PadOut& o) {
  static const struct { uint16_t word; const char* name; } words[] = {
      {0x4700, "up-left"}, {0x4800, "up"},      {0x4900, "up-right"},   {0x4B00, "left"},
      {0x4D00, "right"},   {0x4F00, "down-left"}, {0x5000, "down"},     {0x5100, "down-right"},
      {0x4C00, "click"},
  };
  std::string s;
  if (!o.to_pointer) return std::string("type ") + (char)(o.key.word & 0xFF);
  for (const auto& w : words)
    if (w.word == o.key.word) s = w.name;
  if (s.empty()) s = "word " + std::to_string(o.key.word);
  if (o.key.mods & KEYMOD_SHIFT) s = "pixel " + s;
  return s;
}

// Times in the output: "@MS what".
std::vector<std::string> run(const std::vector<Event>& events, int until_ms) {
  PadMouse pad;
  std::vector<std::string> got;
  auto take = [&](int ms, std::vector<PadOut>& out) {
    for (const PadOut& o : out) got.push_back("@" + std::to_string(ms) + " " + shown(o));
    out.clear();
  };
  std::vector<PadOut> out;
  // The driver looks every 10 ms, as a polling game does.
  int next_look = 0;
  for (size_t n = 0; n <= events.size(); n++) {
    int at = n < events.size() ? events[n].ms : until_ms;
    while (next_look < at) {
      pad.advance((uint64_t)next_look * 1000, &out);
      take(next_look, out);
      next_look += 10;
    }
    if (n == events.size()) break;
    const std::string& w = events[n].what;
    size_t c1 = w.find(':', 2);
    std::string name = w.substr(2, c1 - 2);
    int value = std::stoi(w.substr(c1 + 1));
    if (w[0] == 'b') {
      mouse_keys::PadButton b;
      EXPECT_TRUE(mouse_keys::pad_button_of_name(name.c_str(), &b)) << name;
      pad.button(b, value != 0, (uint64_t)at * 1000, &out);
    } else {
      mouse_keys::PadAxis a;
      EXPECT_TRUE(mouse_keys::pad_axis_of_name(name.c_str(), &a)) << name;
      pad.axis(a, value, (uint64_t)at * 1000, &out);
    }
    take(at, out);
  }
  pad.advance((uint64_t)until_ms * 1000, &out);
  take(until_ms, out);
  return got;
}

struct Case {
  const char* what;
  std::vector<Event> events;
  int until_ms;
  std::vector<std::string> expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PadCases : public ::testing::TestWithParam<Case> {};

TEST_P(PadCases, GiveTheirKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(run(c.events, c.until_ms), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pad, PadCases,
    ::testing::Values(
        // A touch of the pad is one step, on its release.
        Case{"touch", {{100, "b:dpright:1"}, {120, "b:dpright:0"}}, 1000, {"@120 right"}},
        // Held: the first step once it settled, then after the delay every
        // 150 ms, and every 50 ms once held 1.2 s.
        Case{"held",
             {{0, "b:dpdown:1"}, {1400, "b:dpdown:0"}},
             2000,
             {"@40 down", "@350 down", "@500 down", "@650 down", "@800 down", "@950 down",
              "@1100 down", "@1250 down", "@1300 down", "@1350 down", "@1400 down"}},
        // Two buttons pressed together are one diagonal step; let go one
        // by one they step no more.
        Case{"diagonal",
             {{0, "b:dpdown:1"}, {15, "b:dpright:1"}, {100, "b:dpdown:0"}, {110, "b:dpright:0"}},
             1000,
             {"@40 down-right"}},
        Case{"diagonal_touched",
             {{0, "b:dpup:1"}, {5, "b:dpleft:1"}, {20, "b:dpup:0"}, {25, "b:dpleft:0"}},
             1000,
             {"@25 up-left"}},
        // The left stick as the pad, its rest inside the dead zone.
        Case{"left_stick",
             {{0, "x:leftx:-30000"}, {10, "x:lefty:20000"}, {200, "x:leftx:-3000"}, {200, "x:lefty:1000"}},
             1000,
             {"@40 down-left"}},
        Case{"stick_inside_dead_zone", {{0, "x:leftx:15000"}, {500, "x:leftx:0"}}, 1000, {}},
        // Single pixels: a shoulder held with the pad, or the right stick.
        Case{"shoulder",
             {{0, "b:leftshoulder:1"}, {10, "b:dpleft:1"}, {30, "b:dpleft:0"}, {40, "b:leftshoulder:0"}},
             1000,
             {"@30 pixel left"}},
        Case{"right_stick",
             {{0, "x:righty:-32768"}, {480, "x:righty:0"}},
             1000,
             {"@40 pixel up", "@350 pixel up"}},
        // A clicks at once, B types C.
        Case{"a_and_b",
             {{0, "b:a:1"}, {50, "b:a:0"}, {100, "b:b:1"}, {150, "b:b:0"}},
             1000,
             {"@0 click", "@100 type c"}},
        // A click pressed while a step settles comes after the step.
        Case{"click_after_its_step",
             {{0, "b:dpright:1"}, {10, "b:a:1"}, {20, "b:a:0"}, {30, "b:dpright:0"}},
             1000,
             {"@10 right", "@10 click"}},
        // Start types Q only when held a whole second, and once.
        Case{"start_held", {{0, "b:start:1"}, {3000, "b:start:0"}}, 4000, {"@1000 type q"}},
        Case{"start_short", {{0, "b:start:1"}, {990, "b:start:0"}, {1500, "b:start:1"}, {2000, "b:start:0"}},
             3000, {}},
        // The other buttons and the triggers do nothing.
        Case{"others",
             {{0, "b:x:1"}, {10, "b:y:1"}, {20, "b:back:1"}, {30, "b:guide:1"}, {40, "x:lefttrigger:32767"}},
             2000,
             {}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

TEST(PadMouse, NamesAreSdlsAndUnknownOnesRefused) {
  mouse_keys::PadButton b;
  mouse_keys::PadAxis a;
  EXPECT_TRUE(mouse_keys::pad_button_of_name("rightshoulder", &b));
  EXPECT_EQ(b, mouse_keys::PadButton::right_shoulder);
  EXPECT_TRUE(mouse_keys::pad_axis_of_name("righttrigger", &a));
  EXPECT_EQ(a, mouse_keys::PadAxis::right_trigger);
  EXPECT_FALSE(mouse_keys::pad_button_of_name("A", &b));
  EXPECT_FALSE(mouse_keys::pad_button_of_name("", &b));
  EXPECT_FALSE(mouse_keys::pad_axis_of_name("leftz", &a));
}

// What a held direction waits for, for a backend that sleeps; nothing when
// nothing is held.
TEST(PadMouse, SaysWhenItActsNext) {
  PadMouse pad;
  std::vector<PadOut> out;
  uint64_t t = 0;
  EXPECT_FALSE(pad.next_due(&t));
  pad.button(mouse_keys::PadButton::start, true, 5000, &out);
  ASSERT_TRUE(pad.next_due(&t));
  EXPECT_EQ(t, 1005000u);
  pad.button(mouse_keys::PadButton::up, true, 6000, &out);
  ASSERT_TRUE(pad.next_due(&t));
  EXPECT_EQ(t, 46000u);
  pad.reset();
  EXPECT_FALSE(pad.next_due(&t));
  pad.advance(10000000, &out);
  EXPECT_TRUE(out.empty());
}

// On the driver: with no mouse, a controller counts as one; it walks the
// pointer square by square and clicks; pulled out it does nothing more.
TEST(PadOnTheDriver, CountsAsAMouseAndDrivesThePointer) {
  fresh_machine();
  headless_set_mouse_present(false);
  EXPECT_EQ(dos::mouse_reset(), 0);
  input_pad_plugged(true);
  EXPECT_EQ(dos::mouse_reset(), -1);
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  // Right: from square (0, 4) to the middle of (1, 4).
  uint64_t now = headless_now_ms() * 1000;
  input_pad_button(mouse_keys::PadButton::right, true, now);
  input_pad_button(mouse_keys::PadButton::right, false, now + 1000);
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(x, 337);
  EXPECT_EQ(y, 232);
  EXPECT_EQ(b, 0);
  input_pad_button(mouse_keys::PadButton::a, true, now + 2000);
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(b, 1);
  input_pad_button(mouse_keys::PadButton::a, false, now + 3000);
  // B types C for the game to read.
  input_pad_button(mouse_keys::PadButton::b, true, now + 4000);
  ASSERT_NE(dos::kb_check(), 0);
  EXPECT_EQ(dos::kb_read() & 0xFF, 'c');
  // Pulled out: nothing it sends does anything, and with no mouse the
  // driver is absent again.
  input_pad_plugged(false);
  input_pad_button(mouse_keys::PadButton::left, true, now + 5000);
  input_pad_button(mouse_keys::PadButton::left, false, now + 6000);
  input_pad_button(mouse_keys::PadButton::b, true, now + 7000);
  EXPECT_EQ(dos::kb_check(), 0);
  EXPECT_EQ(dos::mouse_reset(), 0);
}

// A drawing hides the pointer and puts it back where it was read before
// it: a step of the controller made during the drawing is not undone by
// that, but made once the pointer is back, with a click behind it.
TEST(PadOnTheDriver, AStepDuringADrawingIsMadeAfterIt) {
  fresh_machine();
  input_pad_plugged(true);
  EXPECT_EQ(dos::mouse_reset(), -1);
  dos::mouse_show();
  int16_t x, y, b, hx, hy, hb;
  uint64_t now = headless_now_ms() * 1000;
  // The drawing: the pointer read and hidden; a step comes while it draws
  // (its pause polls), and it puts the pointer back.
  dos::mouse_read(&x, &y, &b);
  dos::mouse_hide();
  input_pad_button(mouse_keys::PadButton::right, true, now);
  input_pad_button(mouse_keys::PadButton::right, false, now + 1000);
  dos::delay(10);
  dos::mouse_read(&hx, &hy, &hb);
  EXPECT_EQ(hx, 320);
  dos::mouse_show();
  dos::mouse_move(x, y);
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(x, 337);
  EXPECT_EQ(y, 232);
  // Nested drawings, a step and a click: made in their order once the
  // outer one is over.
  dos::mouse_hide();
  dos::mouse_hide();
  input_pad_button(mouse_keys::PadButton::left, true, now + 2000);
  input_pad_button(mouse_keys::PadButton::left, false, now + 3000);
  input_pad_button(mouse_keys::PadButton::a, true, now + 4000);
  input_pad_button(mouse_keys::PadButton::a, false, now + 5000);
  dos::mouse_show();
  dos::mouse_move(x, y);
  dos::mouse_read(&hx, &hy, &hb);
  EXPECT_EQ(hx, 337);
  EXPECT_EQ(hb, 0);
  dos::mouse_show();
  dos::mouse_move(x, y);
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(x, 304);
  EXPECT_EQ(b, 1);
}

// The scripts' controller lines: buttons as keys among the keys (held
// together with +, let go the other way round), held and let go, the
// axes, plugging; and the lines refused.
TEST(PadScript, LinesBecomeTheControllersCommands) {
  struct Case {
    const char* line;
    const char* commands;  // op:x:y each, or the error's beginning
  } cases[] = {
      {"key pad-a", "b0:1 b0:0"},
      {"key kp5 pad-b q", "keys b1:1 b1:0 keys"},
      {"key pad-dpdown+dpright", "b12:1 b14:1 b14:0 b12:0"},
      {"pad down start", "b6:1"},
      {"pad up leftshoulder", "b9:0"},
      {"pad axis lefty -32768", "x1:-32768"},
      {"pad axis righttrigger 32767", "x5:32767"},
      {"pad plug", "p1"},
      {"pad unplug", "p0"},
      {"key pad-", "error: unknown controller button ''"},
      {"key pad-a+", "error: unknown controller button ''"},
      {"key pad-A", "error: unknown controller button 'A'"},
      {"pad down", "error: pad takes"},
      {"pad press a", "error: pad takes"},
      {"pad axis leftx 40000", "error: pad axis takes a value"},
      {"pad axis lefz 1", "error: unknown controller axis 'lefz'"},
      {"pad plug now", "error: pad takes"},
  };
  for (const Case& c : cases) {
    uint64_t at = 0;
    std::vector<ScriptCommand> out;
    std::string err = script_parse_line(c.line, &at, &out);
    std::string got;
    if (!err.empty()) {
      got = "error: " + err;
      EXPECT_EQ(got.rfind(c.commands, 0), 0u) << c.line << " gave " << got;
      continue;
    }
    for (const ScriptCommand& k : out) {
      if (!got.empty()) got += " ";
      switch (k.op) {
        case ScriptOp::pad_button: got += "b" + std::to_string(k.x) + ":" + std::to_string(k.y); break;
        case ScriptOp::pad_axis: got += "x" + std::to_string(k.x) + ":" + std::to_string(k.y); break;
        case ScriptOp::pad_plug: got += "p" + std::to_string(k.x); break;
        case ScriptOp::keys: got += "keys"; break;
        default: got += "other"; break;
      }
    }
    EXPECT_EQ(got, c.commands) << c.line;
    EXPECT_EQ(at, 0u) << c.line;
  }
}

}  // namespace
