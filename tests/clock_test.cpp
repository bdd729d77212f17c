// SPDX-License-Identifier: MIT
// The clock tick: when it ticks, what the chronometer and the time of day
// show, the large figure's pupils and the blink of a selected figure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock/ceas.h"
#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

// A machine started at `start`, with the tick state taken as the program
// takes it at start, so that the first tick comes at the next second.
void machine_at(const char* start) {
  fresh_machine(start);
  dos::gettime(&tt);
}

// Waits of any length, in steps the delay service takes.
void pass_ms(long ms) {
  while (ms > 0) {
    int16_t step = (int16_t)(ms > 30000 ? 30000 : ms);
    dos::delay(step);
    ms -= step;
  }
}

bool cron_shows(const char* text) {
  return text_at(88, 164, text, 0, 7);
}

bool time_shows(const char* text) {
  return text_at(88, 132, text, 0, 7);
}

TEST(ClockTick, OnlyAChangeOfTheSecondTicks) {
  machine_at("1995-03-07 12:00:00");
  ceas(1, 1);   // still the start second
  EXPECT_EQ(q, 0u);
  EXPECT_TRUE(all_color(0, 0, SCREEN_W - 1, SCREEN_H - 1, 0));

  pass_ms(1000);
  ceas(1, 1);
  EXPECT_EQ(q, 1u);
  EXPECT_TRUE(cron_shows("00:00:01"));
  EXPECT_TRUE(time_shows("12:00:01"));

  // Later in the same second: nothing at all, not even a drawing.
  std::vector<uint8_t> after_tick = screen_copy();
  pass_ms(900);
  ceas(1, 1);
  EXPECT_EQ(q, 1u);
  EXPECT_EQ(screen_copy(), after_tick);

  // A minute later the second is the same again: no tick.
  pass_ms(60000);
  ceas(1, 1);
  EXPECT_EQ(q, 1u);
  EXPECT_EQ(screen_copy(), after_tick);

  // A gap of several seconds is one tick: the chronometer counts ticks.
  pass_ms(7000);
  ceas(1, 1);
  EXPECT_EQ(q, 2u);
  EXPECT_TRUE(cron_shows("00:00:02"));
  EXPECT_TRUE(time_shows("12:01:08"));
  ceas(1, 1);
  EXPECT_EQ(q, 2u);
}

// The chronometer shows q after the tick, wrapping every 24 hours while q
// keeps counting.
TEST(ClockTick, ChronometerText) {
  struct Case {
    uint32_t before;
    uint32_t after;
    const char* shown;
  };
  const Case cases[] = {
      {0, 1, "00:00:01"},
      {58, 59, "00:00:59"},
      {59, 60, "00:01:00"},
      {3599, 3600, "01:00:00"},
      {35999, 36000, "10:00:00"},
      {45296, 45297, "12:34:57"},
      {86398, 86399, "23:59:59"},
      {86399, 86400, "00:00:00"},
      {86400 * 3 + 61, 86400 * 3 + 62, "00:01:02"},
      {4294967295u, 0, "00:00:00"},
  };
  for (const Case& c : cases) {
    machine_at("1995-03-07 12:00:00");
    q = c.before;
    pass_ms(1000);
    ceas(1, 1);
    EXPECT_EQ(q, c.after) << c.before;
    EXPECT_TRUE(cron_shows(c.shown)) << c.before << " should show " << c.shown;
  }
}

TEST(ClockTick, WrapsPastMidnightTwice) {
  machine_at("1995-03-07 12:00:00");
  q = 86398;
  pass_ms(1000);
  ceas(1, 1);
  EXPECT_TRUE(cron_shows("23:59:59"));
  pass_ms(1000);
  ceas(1, 1);
  EXPECT_EQ(q, 86400u);
  EXPECT_TRUE(cron_shows("00:00:00"));
  pass_ms(1000);
  ceas(1, 1);
  EXPECT_TRUE(cron_shows("00:00:01"));
}

// The time of day comes from the real-time clock, with leading zeros.
TEST(ClockTick, TimeOfDayText) {
  struct Case {
    const char* start;
    const char* shown;   // one second later
  };
  const Case cases[] = {
      {"1995-03-07 09:05:06", "09:05:07"},
      {"1995-03-07 00:00:00", "00:00:01"},
      {"1995-03-07 23:59:59", "00:00:00"},
      {"1999-12-31 19:09:59", "19:10:00"},
      {"2024-02-29 13:58:08", "13:58:09"},
      {"1995-03-07 08:30:11", "08:30:12"},
      {"1995-03-07 21:47:36", "21:47:37"},
  };
  for (const Case& c : cases) {
    machine_at(c.start);
    pass_ms(1000);
    ceas(1, 1);
    EXPECT_EQ(q, 1u) << c.start;
    EXPECT_TRUE(time_shows(c.shown)) << c.start << " should show " << c.shown;
  }
}

// The pupils sit on the right half of the eye-whites on even seconds and on
// the left half on odd ones; each white disc covers the pupil before.
TEST(ClockTick, PupilsFollowTheParityOfTheSecond) {
  struct Case {
    const char* start;
    bool even;   // the second of the tick
  };
  for (Case c : {Case{"1995-03-07 12:00:01", true}, Case{"1995-03-07 12:00:02", false},
                 Case{"1995-03-07 12:00:59", true}, Case{"1995-03-07 12:00:08", false}}) {
    machine_at(c.start);
    pass_ms(1000);
    ceas(1, 1);
    int right = c.even ? 0 : 15, left = c.even ? 15 : 0;
    for (int eye : {78, 118}) {
      EXPECT_EQ((int)getpixel(eye + 3, 265), right) << c.start << " eye " << eye;
      EXPECT_EQ((int)getpixel(eye + 3, 266), right) << c.start << " eye " << eye;
      EXPECT_EQ((int)getpixel(eye - 3, 265), left) << c.start << " eye " << eye;
      EXPECT_EQ((int)getpixel(eye - 3, 264), left) << c.start << " eye " << eye;
    }
    // Nothing is drawn between the eyes or beyond the discs.
    EXPECT_TRUE(all_color(86, 258, 110, 272, 0)) << c.start;
    EXPECT_TRUE(all_color(60, 258, 70, 272, 0)) << c.start;
    // The pupils drawn are closed discs: the next tick turns them.
    pass_ms(1000);
    ceas(1, 1);
    for (int eye : {78, 118}) {
      EXPECT_EQ((int)getpixel(eye + 3, 265), left) << c.start << " next, eye " << eye;
      EXPECT_EQ((int)getpixel(eye - 3, 265), right) << c.start << " next, eye " << eye;
    }
  }
}

// The pixels a tick changed outside the left panel, as a list of points.
std::vector<std::pair<int, int>> changed_on_board(const std::vector<uint8_t>& before) {
  std::vector<uint8_t> now = screen_copy();
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 170; x < SCREEN_W; x++)
      if (now[y * SCREEN_W + x] != before[y * SCREEN_W + x]) out.push_back({x, y});
  return out;
}

// A selected figure's eyes blink where tokulet draws them, open on even
// seconds and shut on odd ones, with a 40 Hz tick of 10 ms.
TEST(ClockTick, SelectedFigureBlinks) {
  struct Case {
    int16_t i, j;
    int ex, ey;   // the left eye's centre
  };
  for (Case c : {Case{0, 0, 300, 99}, Case{8, 8, 564, 363}, Case{3, 5, 399, 264}}) {
    for (bool even : {true, false}) {
      machine_at(even ? "1995-03-07 12:00:01" : "1995-03-07 12:00:02");
      sunet = 1;
      setfillstyle(1, 7);
      bar(286, 82, 588, 384);   // a light grey board to blink on
      selectat = 1;
      std::vector<uint8_t> before = screen_copy();
      pass_ms(1000);
      uint64_t t0 = headless_now_ms();
      ceas(c.i, c.j);
      uint64_t took = headless_now_ms() - t0;
      int fill = even ? 15 : 0;
      std::string what = std::to_string(c.i) + "," + std::to_string(c.j) + (even ? " even" : " odd");
      for (int dx : {0, 10}) {
        EXPECT_EQ((int)getpixel(c.ex + dx, c.ey), fill) << what;
        EXPECT_EQ((int)getpixel(c.ex + dx - 2, c.ey), 0) << what << " outline";
        EXPECT_EQ((int)getpixel(c.ex + dx + 2, c.ey), 0) << what << " outline";
        EXPECT_EQ((int)getpixel(c.ex + dx, c.ey - 2), 0) << what << " outline";
      }
      for (auto p : changed_on_board(before)) {
        bool in_left = p.first >= c.ex - 2 && p.first <= c.ex + 2;
        bool in_right = p.first >= c.ex + 8 && p.first <= c.ex + 12;
        EXPECT_TRUE((in_left || in_right) && p.second >= c.ey - 2 && p.second <= c.ey + 2)
            << what << ": pixel " << p.first << "," << p.second << " changed";
      }
      std::vector<Tone> log = tones();
      ASSERT_EQ(log.size(), 1u) << what;
      EXPECT_EQ(log[0].hz, 40) << what;
      EXPECT_EQ(log[0].length_ms, 10) << what;
      EXPECT_EQ(sound_log().size(), 2u) << what << ": one sound, one nosound";
      EXPECT_GE(took, 10u) << what;
      EXPECT_LE(took, 11u) << what;
    }
  }
}

TEST(ClockTick, NoBlinkWithNothingSelected) {
  for (int16_t sq : {0, 1, 8}) {
    machine_at("1995-03-07 12:00:01");
    sunet = 1;
    setfillstyle(1, 7);
    bar(286, 82, 588, 384);
    selectat = 0;
    std::vector<uint8_t> before = screen_copy();
    pass_ms(1000);
    uint64_t t0 = headless_now_ms();
    ceas(sq, sq);
    EXPECT_EQ(q, 1u);
    EXPECT_TRUE(changed_on_board(before).empty()) << sq;
    EXPECT_TRUE(started().empty()) << sq;
    EXPECT_LE(headless_now_ms() - t0, 1u) << sq;
  }
}

TEST(ClockTick, BlinkWithSoundOffWaitsSilently) {
  machine_at("1995-03-07 12:00:01");
  sunet = 0;
  selectat = 1;
  pass_ms(1000);
  uint64_t t0 = headless_now_ms();
  ceas(4, 4);
  uint64_t took = headless_now_ms() - t0;
  EXPECT_TRUE(started().empty());
  EXPECT_GE(took, 10u);
  EXPECT_LE(took, 11u);
  EXPECT_EQ((int)getpixel(432, 231), 15);   // the blink is drawn all the same
}

// The tick leaves its drawing bracket balanced: the pointer is shown again
// and stands where it stood, even if the mouse moved meanwhile.
TEST(ClockTick, PointerBackWhereItWas) {
  machine_at("1995-03-07 12:00:01");
  dos::mouse_reset();
  dos::mouse_show();
  input_mouse_at(200, 150);
  pass_ms(1000);
  ceas(1, 1);
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(pointer_x(), 200);
  EXPECT_EQ(pointer_y(), 150);
  EXPECT_EQ(xm, 200);
  EXPECT_EQ(ym, 150);
}

}  // namespace
