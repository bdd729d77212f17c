// The held-back release of the page backend: a click that the browser
// delivers whole between two reads of a polling loop still reaches the
// game, pressed for a while from its first read on, and then released.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/click_hold.h"
#include "platform/dos.h"
#include "support.h"

namespace {

int16_t read_buttons(ClickHold& clicks, uint64_t now) {
  clicks.before_read(now);
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  return b;
}

const uint64_t MS = 1000;
const uint64_t HOLD = ClickHold::MIN_CLICK_US;

TEST(ClickHold, QuickTapBetweenTwoReadsIsSeenThenLetGo) {
  fresh_machine();
  ClickHold clicks;
  clicks.button(1, true, 100 * MS);
  clicks.button(1, false, 101 * MS);
  uint64_t when = 1;
  ASSERT_TRUE(clicks.holding(&when));
  EXPECT_EQ(when, 0u) << "nothing is due before the game has read the press";
  // However long the game takes to come round, its next read sees the press.
  EXPECT_EQ(read_buttons(clicks, 900 * MS), 1);
  ASSERT_TRUE(clicks.holding(&when));
  EXPECT_EQ(when, 900 * MS + HOLD);
  EXPECT_EQ(read_buttons(clicks, 900 * MS + HOLD - 1), 1);
  EXPECT_EQ(read_buttons(clicks, 900 * MS + HOLD), 0);
  EXPECT_FALSE(clicks.holding(&when));
}

TEST(ClickHold, ReleaseAfterTheHoldGoesAtOnce) {
  fresh_machine();
  ClickHold clicks;
  clicks.button(1, true, 0);
  EXPECT_EQ(read_buttons(clicks, 10 * MS), 1);
  clicks.button(1, false, 10 * MS + HOLD);
  uint64_t when;
  EXPECT_FALSE(clicks.holding(&when));
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  EXPECT_EQ(b, 0);
}

TEST(ClickHold, PressAgainWhileHeldStaysDownAndButtonsAreApart) {
  fresh_machine();
  ClickHold clicks;
  clicks.button(1, true, 0);
  clicks.button(1, false, 1 * MS);
  EXPECT_EQ(read_buttons(clicks, 2 * MS), 1);
  // Pressed again before the held release went: a new press, read anew.
  clicks.button(1, true, 3 * MS);
  clicks.button(2, true, 3 * MS);
  EXPECT_EQ(read_buttons(clicks, 2 * MS + HOLD + 5 * MS), 3);
  // The right button's own hold counts from its own first read.
  const uint64_t right_read = 2 * MS + HOLD + 5 * MS;
  clicks.button(2, false, right_read + 1 * MS);
  EXPECT_EQ(read_buttons(clicks, right_read + 2 * MS), 3);
  EXPECT_EQ(read_buttons(clicks, right_read + HOLD), 1) << "the right button went, the left stays";
  // A release of a button that never went down changes nothing.
  clicks.button(4, false, 0);
  clicks.button(8, true, 0);
  EXPECT_EQ(clicks.buttons(), 1);
}

}  // namespace
