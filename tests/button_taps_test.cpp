// SPDX-License-Identifier: MIT
// The window's mouse buttons between the system's events and the game's
// reads (controls/button_taps.h): what each read sees for a sequence of
// presses, releases, reads, clock reads (the end of a loop's pass) and
// ends of waits.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "controls/button_taps.h"

namespace {

struct Case {
  const char* name;
  // Steps: "down L", "up L" (L = 1 left, 2 right, 4 middle), "read",
  // "clock", "waited".
  const char* steps;
  std::vector<int> reads;  // what each read saw
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<int> run(const char* steps) {
  ButtonTaps taps;
  std::vector<int> seen;
  std::istringstream in(steps);
  std::string step;
  while (in >> step) {
    int bit = 0;
    if (step == "down" || step == "up") in >> bit;
    if (step == "down")
      taps.press(bit);
    else if (step == "up")
      taps.release(bit);
    else if (step == "read")
      seen.push_back(taps.read());
    else if (step == "clock")
      taps.clock_read();
    else if (step == "waited")
      taps.waited();
    else
      ADD_FAILURE() << "no step " << step;
  }
  return seen;
}

class Taps : public ::testing::TestWithParam<Case> {};

TEST_P(Taps, ReadsSee) {
  const Case& c = GetParam();
  EXPECT_EQ(run(c.steps), c.reads) << c.steps;
}

// The main loop's pass is eight reads and a clock read; two or three
// reads a pass are enough to tell the cases apart.
INSTANTIATE_TEST_SUITE_P(
    ButtonTaps, Taps,
    ::testing::Values(
        Case{"a held button is down while held",
             "read down 1 read read clock read up 1 read", {0, 1, 1, 1, 0}},
        Case{"a tap between two reads of a pass lasts to the end of the next pass",
             "clock read down 1 up 1 read read clock read read clock read",
             {0, 1, 1, 1, 1, 0}},
        Case{"a tap before a pass lasts that pass",
             "clock down 1 up 1 read read clock read", {1, 1, 0}},
        Case{"a tap during a wait or before it with no read between is lost",
             "clock read down 1 up 1 waited read read", {0, 0, 0}},
        Case{"a tap being shown ends with a wait",
             "clock down 1 up 1 read waited read", {1, 0}},
        Case{"a press in a wait let go before the next read is lost",
             "clock read down 1 waited up 1 read", {0, 0}},
        Case{"a press held through a wait is down after it",
             "clock read down 1 waited read up 1 read", {0, 1, 0}},
        Case{"two taps between two reads are one",
             "clock down 1 up 1 down 1 up 1 read clock read", {1, 0}},
        Case{"a press after a tap holds on after the tap",
             "clock down 1 up 1 read down 1 read clock read up 1 read", {1, 1, 1, 0}},
        Case{"a tap after a read that saw the press is over",
             "clock down 1 read up 1 read", {1, 0}},
        Case{"a release with no press seen is nothing", "clock up 1 read", {0}},
        Case{"the right button taps alike", "clock down 2 up 2 read clock read", {2, 0}},
        Case{"a right tap under a held left",
             "clock down 1 read down 2 up 2 read clock read clock read", {1, 3, 3, 1}},
        Case{"the middle button taps alike", "clock down 4 up 4 read clock read", {4, 0}}),
    [](const ::testing::TestParamInfo<Case>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

}  // namespace
