// SPDX-License-Identifier: MIT
// Start-up: the mouse check with its notice, the pointer's range, and the
// console path taken when no screen can be opened.
#include <gtest/gtest.h>

#include <string>

#include "clock/switches.h"
#include "input/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "ui/main.h"
#include "support.h"
#include "watch.h"

namespace {

// Something on every pixel the notice and its shadow cover, so that a
// restore that is off by one shows.
void paint_pattern(void) {
  for (int y = 190; y < 300; y++)
    for (int x = 210; x < 440; x++) putpixel(x, y, (x * 7 + y * 3) % 16);
}

TEST(DetectMouse, NoticeStandsFiveSecondsAndRestoresTheScreen) {
  fresh_machine();
  headless_set_mouse_present(false);
  sunet = 1;
  paint_pattern();
  std::vector<uint8_t> before = screen_copy();
  uint64_t t0 = headless_now_ms();
  detect_mouse();
  uint64_t took = headless_now_ms() - t0;
  // Two tones and five seconds; a poll or two of slack at most.
  EXPECT_GE(took, 5600u);
  EXPECT_LE(took, 5610u);
  EXPECT_EQ(screen_copy(), before);
  std::vector<std::string> log = sound_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NE(log[0].find(" sound 1500"), std::string::npos);
  EXPECT_NE(log[1].find(" nosound"), std::string::npos);
  EXPECT_NE(log[2].find(" sound 900"), std::string::npos);
  EXPECT_NE(log[3].find(" nosound"), std::string::npos);
  EXPECT_FALSE(pointer_visible());
  // No button may read as pressed without a mouse, whatever the input says.
  input_buttons(1);
  EXPECT_EQ(apasat(), 0);
}

TEST(DetectMouse, NoticeIsDrawnBeforeItsTones) {
  fresh_machine();
  headless_set_mouse_present(false);
  // The screen as it stands at the first wait, the first tone.
  std::vector<uint8_t> seen;
  WaitSpy spy(platform_backend());
  spy.on_wait = [&](uint64_t, uint64_t) {
    if (seen.empty()) seen = screen_copy();
  };
  platform_use(&spy);
  detect_mouse();
  platform_use(spy.inner);
  ASSERT_EQ(seen.size(), (size_t)SCREEN_W * SCREEN_H);
  auto at = [&](int x, int y) { return pixel(seen, x, y); };
  EXPECT_EQ(at(220, 200), 12);   // the light red bar
  EXPECT_EQ(at(420, 280), 12);
  EXPECT_EQ(at(222, 240), 14);   // the two yellow frames
  EXPECT_EQ(at(224, 240), 14);
  EXPECT_EQ(at(223, 240), 12);
  EXPECT_EQ(at(431, 291), 0);    // the shadow, right and below
  EXPECT_EQ(at(235, 281), 0);
  EXPECT_EQ(at(421, 215), 0);
  int yellow_text = 0;
  for (int y = 227; y < 235; y++)
    for (int x = 230; x < 230 + 23 * 8; x++) yellow_text += at(x, y) == 14;
  EXPECT_GT(yellow_text, 100);
}

TEST(DetectMouse, WithAMouseThePointerShows) {
  fresh_machine();
  std::vector<uint8_t> before = screen_copy();
  uint64_t t0 = headless_now_ms();
  detect_mouse();
  EXPECT_TRUE(pointer_visible());
  EXPECT_LT(headless_now_ms() - t0, 5u);
  EXPECT_EQ(screen_copy(), before);
  EXPECT_TRUE(sound_log().empty());
}

TEST(LimitMouse, KeepsThePointerInTheScreensRange) {
  fresh_machine();
  detect_mouse();
  limit_mouse();
  struct At {
    int x, y, want_x, want_y;
  };
  for (At a : {At{700, 500, 630, 465}, At{-5, -9, 0, 0}, At{320, 240, 320, 240},
               At{631, 466, 630, 465}}) {
    input_mouse_at(a.x, a.y);
    read_mouse();
    EXPECT_EQ(xm, a.want_x) << a.x;
    EXPECT_EQ(ym, a.want_y) << a.y;
  }
}

// A backend that cannot open a screen, as on a machine without a display.
struct NoScreen : Backend {
  int keys_read = 0;
  uint64_t t = 0;
  bool open_screen(const char** err) override {
    *err = "no display here";
    return false;
  }
  void close_screen() override {}
  uint64_t now_us() override { return t; }
  void wait_until_us(uint64_t until) override { t = until; }
  void poll(PollKind) override { t += 100; }
  int64_t wall_ms() override { return 0; }
  void speaker(int) override {}
  bool has_mouse() override { return false; }
  int console_getch() override {
    keys_read++;
    return 'x';
  }
};

TEST(Startup, WithoutAScreenTheProgramWaitsForAKeyAndFails) {
  fresh_machine();
  NoScreen none;
  platform_use(&none);
  testing::internal::CaptureStdout();
  int status = mibo_main();
  std::string out = testing::internal::GetCapturedStdout();
  platform_use(nullptr);
  fresh_machine();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(none.keys_read, 1);
  EXPECT_EQ(out.rfind("Graphics error: ", 0), 0u) << out;
  EXPECT_NE(out.find("no display here"), std::string::npos) << out;
  EXPECT_NE(out.find("\nPress any key to halt:"), std::string::npos) << out;
}

}  // namespace
