// SPDX-License-Identifier: MIT
// The script as a timeline: every line happens when the virtual clock
// reaches its time, in the middle of a wait as well as at a poll, and the
// program finds what the line changed when it next looks.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "input/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "support.h"

namespace {

uint64_t now_us(void) { return platform_backend()->now_us(); }

// Every dump line's name with the virtual time its hook ran at, in ms.
std::vector<std::pair<std::string, uint64_t>> dumps;

void record_dumps(void) {
  dumps.clear();
  headless_on_dump([](const char* path) { dumps.push_back({path, headless_now_ms()}); });
}

// The colour index of a pixel of a shot, read back from its file.
int shot_pixel(const std::string& path, int x, int y) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return -1;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return -1;
  const uint8_t* p = &rgb[3 * (y * 640 + x)];
  uint32_t c = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
  for (int k = 0; k < 16; k++)
    if (gfx_palette[k] == c) return k;
  return -1;
}

// Passes everything on but the polls: the machine then moves only with the
// waits, so what a line did is seen as the wait left it, not as a poll
// would make it. The old way of carrying lines out at the polls shows here
// as nothing having happened.
struct NoPolls : Backend {
  Backend* inner;
  explicit NoPolls(Backend* b) : inner(b) {}
  bool open_screen(const char** err) override { return inner->open_screen(err); }
  void close_screen() override { inner->close_screen(); }
  uint64_t now_us() override { return inner->now_us(); }
  void wait_until_us(uint64_t t) override { inner->wait_until_us(t); }
  void poll(PollKind) override {}
  int64_t wall_ms() override { return inner->wall_ms(); }
  void speaker(int hz) override { inner->speaker(hz); }
  bool has_mouse() override { return inner->has_mouse(); }
  int console_getch() override { return inner->console_getch(); }
};

}  // namespace

// Shots and dumps observe the machine at their own time, wherever the
// program is: in a delay, a sleep, at a wait's last instant, in a run of
// polls of any kind.
TEST(Timeline, DumpsRunWithTheClockAtTheirTime) {
  struct Step {
    char what;   // 'd' delay ms, 's' sleep s, 'm' mouse reads, 'k' key checks, 'c' time reads
    int n;
  };
  struct Case {
    const char* name;
    const char* script;
    std::vector<Step> program;
    std::vector<std::pair<std::string, uint64_t>> want;
    uint64_t clock_after_us;
  } cases[] = {
      {"two inside one delay", "wait 100\ndump a\nwait 250\ndump b\n", {{'d', 1000}},
       {{"a", 100}, {"b", 350}}, 1000000},
      {"inside a sleep", "wait 2500\ndump a\n", {{'s', 5}}, {{"a", 2500}}, 5000000},
      {"at the very end of a delay", "wait 300\ndump a\n", {{'d', 300}}, {{"a", 300}}, 300000},
      {"one in each of two delays", "wait 150\ndump a\nwait 300\ndump b\n", {{'d', 200}, {'d', 400}},
       {{"a", 150}, {"b", 450}}, 600000},
      {"in mouse reads after a delay", "wait 250\ndump a\nwait 1\ndump b\n", {{'d', 200}, {'m', 1000}},
       {{"a", 250}, {"b", 251}}, 300000},
      {"in key checks", "wait 30\ndump a\n", {{'k', 1000}}, {{"a", 30}}, 100000},
      {"in time reads", "wait 30\ndump a\n", {{'c', 1000}}, {{"a", 30}}, 100000},
      {"the same time keeps the order", "dump a\ndump b\nwait 10\ndump c\ndump d\n", {{'d', 20}},
       {{"a", 0}, {"b", 0}, {"c", 10}, {"d", 10}}, 20000},
      {"not yet due", "wait 700\ndump a\n", {{'d', 699}, {'m', 9}}, {}, 699900},
  };
  for (const Case& c : cases) {
    fresh_machine();
    record_dumps();
    ASSERT_EQ(headless_script(c.script), 0) << c.name;
    struct time t;
    for (const Step& s : c.program)
      switch (s.what) {
        case 'd': dos::delay((int16_t)s.n); break;
        case 's': dos::sleep((int16_t)s.n); break;
        case 'm': for (int k = 0; k < s.n; k++) read_mouse(); break;
        case 'k': for (int k = 0; k < s.n; k++) dos::kb_check(); break;
        case 'c': for (int k = 0; k < s.n; k++) dos::gettime(&t); break;
      }
    EXPECT_EQ(dumps, c.want) << c.name;
    EXPECT_EQ(now_us(), c.clock_after_us) << c.name;
  }
}

// A shot due in a delay shows what was drawn before it, not what the
// program draws once the delay is over.
TEST(Timeline, ShotInADelayShowsTheScreenOfItsTime) {
  TempDir dir;
  fresh_machine();
  std::string first = dir / "first.png", second = dir / "second.png";
  ASSERT_EQ(headless_script("wait 100\nshot " + first + "\nwait 500\nshot " + second + "\n"), 0);
  setfillstyle(1, 4);
  bar(100, 100, 199, 199);
  dos::delay(500);
  setfillstyle(1, 2);
  bar(100, 100, 199, 199);
  dos::delay(500);
  setfillstyle(1, 1);
  bar(100, 100, 199, 199);
  read_mouse();
  EXPECT_EQ(headless_failed_shots(), 0u);
  EXPECT_EQ(shot_pixel(first, 150, 150), 4) << "the red drawn before the first delay";
  EXPECT_EQ(shot_pixel(second, 150, 150), 2) << "the green drawn between the delays";
}

// Input lines change the machine at their time: after the wait the key is
// queued, the pointer has moved and the buttons are as the last line left
// them, before anything polls. The program then reads the same.
TEST(Timeline, InputArrivesDuringAWait) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<uint16_t> keys;   // queued after the delay
    int buttons;                  // held after the delay
    int x, y;                     // the pointer after the delay
  } cases[] = {
      {"a key", "wait 100\nkey a\n", {0x1E61}, 0, 320, 240},
      {"typed text, in order", "wait 100\ntype ab\nwait 100\nkey enter\n", {0x1E61, 0x3062, 0x1C0D}, 0,
       320, 240},
      // Down and up both in the wait: the press came and went unread.
      {"a click", "wait 100\nclick 400 300\n", {}, 0, 400, 300},
      {"a press going on", "wait 100\nmove 50 60\ndown\nwait 50\nrdown\n", {}, 3, 50, 60},
      {"a press that ended", "wait 100\ndown\nrdown\nwait 50\nup\n", {}, 2, 320, 240},
      // The buffer fills at the keys' own time: the sixteenth is lost.
      {"sixteen keys", "wait 100\ntype abcdefghijklmnop\n",
       {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A, 0x256B,
        0x266C, 0x326D, 0x316E, 0x186F},
       0, 320, 240},
  };
  for (const Case& c : cases) {
    fresh_machine();
    dos::mouse_reset();
    ASSERT_EQ(headless_script(c.script), 0) << c.name;
    NoPolls quiet(platform_backend());
    platform_use(&quiet);
    dos::delay(500);
    int16_t x = 0, y = 0, b = 0;
    dos::mouse_read(&x, &y, &b);
    std::vector<uint16_t> keys;
    while (dos::kb_check()) keys.push_back(dos::kb_read());
    platform_use(quiet.inner);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(b, c.buttons) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    // The program's own next read sees the same.
    read_mouse();
    EXPECT_EQ(buton, c.buttons) << c.name;
    EXPECT_EQ(xm, c.x) << c.name;
  }
}

// A click wholly inside a busy wait is never seen by the program, however
// often it reads the mouse afterwards; one that outlasts the wait is. A
// release due at the wait's last instant comes before the next read.
TEST(Timeline, AClickInsideABusyWaitIsLost) {
  struct Case {
    int click_at;
    bool seen;
  } cases[] = {{100, false}, {450, false}, {451, true}, {480, true}};
  for (const Case& c : cases) {
    fresh_machine();
    dos::mouse_reset();
    ASSERT_EQ(headless_script("wait " + std::to_string(c.click_at) + "\nclick 400 300\n"), 0);
    dos::delay(500);
    bool pressed = false;
    for (int k = 0; k < 2000; k++) {
      read_mouse();
      if (buton == 1) pressed = true;
    }
    EXPECT_EQ(pressed, c.seen) << "click at " << c.click_at;
    EXPECT_EQ(buton, 0) << "click at " << c.click_at;
  }
}

// The driver keeps a pointer moved while the range is narrow inside that
// range; widening the range later does not move it back out.
TEST(Timeline, APointerMovedWhileConfinedStaysAtTheEdge) {
  fresh_machine();
  dos::mouse_reset();
  dos::mouse_xrange(289, 584);
  dos::mouse_yrange(85, 380);
  ASSERT_EQ(headless_script("wait 100\nmove 10 470\n"), 0);
  dos::delay(200);
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
  read_mouse();
  EXPECT_EQ(xm, 289);
  EXPECT_EQ(ym, 380);
}

// The script's end comes when its last wait is over, in the middle of the
// program's own wait too, after the lines due with it.
TEST(Timeline, EndHookRunsAtTheScriptsEndInsideAWait) {
  static std::vector<std::string> events;
  events.clear();
  fresh_machine();
  headless_on_dump([](const char* path) {
    events.push_back(std::string(path) + "@" + std::to_string(headless_now_ms()));
  });
  headless_on_script_end([] { events.push_back("end@" + std::to_string(headless_now_ms())); });
  ASSERT_EQ(headless_script("wait 250\ndump a\n"), 0);
  dos::delay(1000);
  EXPECT_EQ(events, (std::vector<std::string>{"a@250", "end@250"}));
  EXPECT_EQ(now_us(), 1000000u);

  ASSERT_EQ(headless_script("wait 100\ndump b\nwait 200\n"), 0);
  dos::sleep(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a@250", "end@250", "b@1100", "end@1300"}));
}

// A hook may start a fresh machine: the wait it was called from ends there,
// and nothing of the old script or its clock goes over to the new one.
TEST(Timeline, AHookStartingAFreshMachineEndsTheOldWait) {
  static std::vector<std::string> seen;
  seen.clear();
  fresh_machine();
  headless_on_dump([](const char* path) {
    seen.push_back(path);
    if (std::string(path) == "restart") headless_start();
  });
  ASSERT_EQ(headless_script("wait 100\ndump before\nwait 100\ndump restart\nwait 100\ndump after\n"), 0);
  dos::delay(1000);
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "restart"}));
  EXPECT_EQ(now_us(), 0u);
  EXPECT_TRUE(headless_script_done());
  dos::delay(1000);
  EXPECT_EQ(seen.size(), 2u);
}

// The time limit's hook may change the script while the clock is on its
// way to a line: the line it dropped is not carried out (it once was, from
// freed memory), and a line it added is, at its own time.
TEST(Timeline, ATimeLimitHookMayDropOrAddLinesOnTheWay) {
  static std::vector<std::string> seen;
  struct Case {
    const char* what;
    void (*hook)(void);
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"dropped", [] { headless_script_drop(); }, {}},
      {"dropped and one added", [] {
         headless_script_drop();
         headless_script("dump c\n");
       }, {"c@200"}},
      {"one added after", [] { headless_script("dump c\n"); }, {"a@200", "b@300", "c@300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    fresh_machine();
    headless_on_dump([](const char* path) { seen.push_back(std::string(path) + "@" + std::to_string(headless_now_ms())); });
    ASSERT_EQ(headless_script("wait 200\ndump a\nwait 100\ndump b\n"), 0);
    headless_time_limit(150, c.hook);
    dos::delay(1000);
    EXPECT_EQ(seen, c.want);
    EXPECT_TRUE(headless_script_done());
    EXPECT_EQ(now_us(), 1000000u);
  }
}

// Lines not carried out are counted once each, a click half done too;
// waits and comments are no lines.
TEST(Timeline, LinesLeftAreCountedByLine) {
  fresh_machine();
  ASSERT_EQ(headless_script("key a\n# a comment\nwait 100\nclick 5 5\nwait 100\nkey b c\ndump x.json\n"), 0);
  int first = 0;
  EXPECT_EQ(headless_script_left(&first), 4u);
  EXPECT_EQ(first, 1);
  dos::delay(120);   // the key, the click's move and press
  EXPECT_EQ(headless_script_left(&first), 3u);
  EXPECT_EQ(first, 4);
  dos::delay(50);    // its release
  EXPECT_EQ(headless_script_left(&first), 2u);
  EXPECT_EQ(first, 6);
  // A second text's line numbers are its own.
  ASSERT_EQ(headless_script("wait 500\nkey z\n"), 0);
  EXPECT_EQ(headless_script_left(&first), 3u);
  EXPECT_EQ(first, 6);
}
