// SPDX-License-Identifier: MIT
// The window's pure parts: the scale it opens at on a desktop of a given
// usable size, and the fixed start the tests give its clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "backend/sdl/sdl_backend.h"

namespace {

struct FitCase {
  int w, h, scale;
};

TEST(FittingScale, TheLargestWholeFactorWithRoomForTheFrame) {
  const FitCase cases[] = {
      {0, 0, 1},          // the display says nothing useful
      {640, 480, 1},      // not even twice
      {1280, 960, 1},     // twice exactly, but no room for the frame
      {1295, 1024, 1},    // 15 pixels to spare across: the frame needs 16
      {1296, 1024, 2},    // 16 across
      {1600, 1023, 1},    // 63 down: the title bar needs 64
      {1600, 1024, 2},    // 64 down
      {1600, 1200, 2},    // the installed-game test's screen
      {1920, 1080, 2},    // a common desktop, less a panel or none
      {1936, 1504, 3},    // room for three exactly
      {1935, 1504, 2},
      {3840, 2160, 4},    // 4K: four times, five would be 2400 high
      {5136, 3904, 8},    // eight times with room
      {5776, 4384, 9},    // no cap of its own: --scale's 8 is the options' limit
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(sdl_fitting_scale(c.w, c.h), c.scale) << "on a usable " << c.w << " x " << c.h;
}

TEST(FixedStart, AMomentAloneOrTiedToTheRealTime) {
  int64_t wall = 0, anchor = -1;
  bool from_start = false;
  ASSERT_TRUE(sdl_parse_fixed_start("1995-03-07 12:00:00", &wall, &anchor, &from_start));
  EXPECT_TRUE(from_start);
  // 9196 days after 1970-01-01, and noon.
  EXPECT_EQ(wall, (9196LL * 86400 + 12 * 3600) * 1000);
  ASSERT_TRUE(sdl_parse_fixed_start("1995-03-07 12:00:00@1766658000.25", &wall, &anchor, &from_start));
  EXPECT_FALSE(from_start);
  EXPECT_EQ(anchor, 1766658000250000LL);
  ASSERT_TRUE(sdl_parse_fixed_start("2000-02-29 23:59:59@17.123456789", &wall, &anchor, &from_start));
  EXPECT_EQ(anchor, 17123456LL);
  EXPECT_EQ(wall, (11016LL * 86400 + 86399) * 1000);
}

TEST(FixedStart, WhatIsNoMomentIsRefused) {
  const char* bad[] = {
      "",                                   // nothing
      "1995-03-07",                         // no time
      "1995-03-07 12:00:00 ",               // a blank after it
      "1995-02-29 12:00:00",                // no 29 February in 1995
      "1979-12-31 23:59:59",                // before the clock's range
      "1995-03-07 24:00:00",                // no hour 24
      "1995-03-07 12:00:00@",               // an anchor with no digits
      "1995-03-07 12:00:00@12.",            // a point with no fraction
      "1995-03-07 12:00:00@-5",             // a real time before 1970
      "1995-03-07 12:00:00@1234567890123",  // thirteen digits: out of range
      "1995-03-07 12:00:00@12x",            // something after it
  };
  for (const char* s : bad) {
    int64_t wall = 0, anchor = 0;
    bool from_start = false;
    EXPECT_FALSE(sdl_parse_fixed_start(s, &wall, &anchor, &from_start)) << "\"" << s << "\"";
  }
}

}  // namespace
