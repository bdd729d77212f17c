// SPDX-License-Identifier: MIT
// The machine services and the headless machine: the mouse driver, the key
// codes, the virtual clock, the script and the outputs of a scripted run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "input/mouse.h"
#include "platform/backend.h"
#include "state/globals.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "desktop/screen_png.h"
#include "controls/keys.h"
#include "support.h"

namespace {

// Reading the clock costs no virtual time, unlike a poll through read_mouse, kb_check or gettime,
// so the tests may take a stamp anywhere without shifting what they measure.
uint64_t now_us(void) { return platform_backend()->now_us(); }

// Every key queued so far, as kb_read gives them.
std::vector<uint16_t> drain_keys(void) {
  // The check has to come before the read, because kb_read on an empty queue runs the clock on
  // until a key comes. Each check is also a poll, so script lines that are due go into the queue
  // during this loop. Keys behind a wait that has not yet passed are left out.
  std::vector<uint16_t> got;
  while (dos::kb_check()) got.push_back(dos::kb_read());
  return got;
}

// Reads the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, so a caller that compares two files must also check that they hold something.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------- mouse

TEST(MouseDriver, ResetCentresHidesAndOpensTheWholeScreen) {
  fresh_machine();
  // The narrow ranges and the shown pointer are there for the reset to undo. Without them the
  // checks below would also pass on a reset that did nothing.
  dos::mouse_xrange(10, 20);
  dos::mouse_yrange(10, 20);
  dos::mouse_show();
  EXPECT_NE(dos::mouse_reset(), 0);
  EXPECT_FALSE(pointer_visible());
  read_mouse();
  EXPECT_EQ(xm, 320);
  EXPECT_EQ(ym, 240);
  // Far outside the screen on both axes: the position stops at 639 and 479, the last pixels of 640
  // by 480, which shows that the ranges of 10 to 20 are gone.
  dos::mouse_move(5000, 5000);
  EXPECT_EQ(pointer_x(), 639);
  EXPECT_EQ(pointer_y(), 479);
  dos::mouse_move(-5, -5);
  EXPECT_EQ(pointer_x(), 0);
  EXPECT_EQ(pointer_y(), 0);
  dos::mouse_show();
  EXPECT_TRUE(pointer_visible());
}

// The table fits a level that is one below visible after a reset. Hides add up, but shows don't
// count past visible. "shhs" goes visible, one down, two down, one down, and stays hidden; "hhss"
// starts one down, sinks to three and climbs back to one, so it takes a third show. "ssh" is
// hidden because the second show added nothing.
TEST(MouseDriver, ShowAndHideNest) {
  // 's' show, 'h' hide, each sequence starting right after a reset.
  struct Case {
    const char* calls;
    bool visible;
  } cases[] = {
      {"", false},        {"s", true},        {"ss", true},     {"ssh", false},
      {"sh", false},      {"shs", true},      {"shhs", false},  {"shhss", true},
      {"hhss", false},    {"hhsss", true},    {"shshs", true},  {"shhhsss", true},
  };
  fresh_machine();
  for (const Case& c : cases) {
    // The cases share one machine, so this reset alone puts the nesting level back to its start.
    dos::mouse_reset();
    for (const char* p = c.calls; *p; p++) (*p == 's' ? dos::mouse_show : dos::mouse_hide)();
    EXPECT_EQ(pointer_visible(), c.visible) << "calls \"" << c.calls << "\"";
  }
}

// The same limits must hold whichever way the position changes: set by the program, reported by
// the backend, or left outside when the range itself moves.
TEST(MouseDriver, PositionStaysInsideTheRange) {
  struct Case {
    const char* what;
    int16_t x0, x1, y0, y1;  // as passed, perhaps reversed
    int how;                  // 0 set position, 1 input from the backend, 2 range change only
    int x, y;                 // position given (for 2: before the range is set)
    int16_t want_x, want_y;
  } cases[] = {
      {"inside", 0, 630, 0, 465, 0, 100, 200, 100, 200},
      {"set beyond the corner", 0, 630, 0, 465, 0, 639, 479, 630, 465},
      {"input beyond the corner", 0, 630, 0, 465, 1, 639, 479, 630, 465},
      {"input left of the board", 289, 584, 85, 380, 1, 10, 200, 289, 200},
      {"set above the board", 289, 584, 85, 380, 0, 400, 3, 400, 85},
      {"reversed ranges", 584, 289, 380, 85, 1, 600, 50, 584, 85},
      {"reversed ranges, inside", 584, 289, 380, 85, 0, 300, 300, 300, 300},
      {"range shrinks under the pointer", 289, 584, 85, 380, 2, 10, 470, 289, 380},
      {"negative input", 0, 630, 0, 465, 1, -40, -1, 0, 0},
      {"a range of one pixel", 300, 300, 200, 200, 1, 0, 479, 300, 200},
  };
  for (const Case& c : cases) {
    fresh_machine();
    dos::mouse_reset();
    // The move must come before the ranges. The reset has opened the whole screen, so (10, 470) is
    // accepted as it is, and only the range calls below can then pull it to (289, 380).
    if (c.how == 2) dos::mouse_move((int16_t)c.x, (int16_t)c.y);
    // Ends given in reverse mean the same range: 584, 289 still limits x to 289 through 584, so an
    // input of 600 gives 584.
    dos::mouse_xrange(c.x0, c.x1);
    dos::mouse_yrange(c.y0, c.y1);
    if (c.how == 0) dos::mouse_move((int16_t)c.x, (int16_t)c.y);
    if (c.how == 1) input_mouse_at(c.x, c.y);
    // Copies the driver's state into the globals xm, ym and buton. The checks use these, as they
    // are what the program itself sees.
    read_mouse();
    EXPECT_EQ(xm, c.want_x) << c.what;
    EXPECT_EQ(ym, c.want_y) << c.what;
  }
}

TEST(MouseDriver, ScriptedPointerIsClampedToo) {
  fresh_machine();
  dos::mouse_reset();
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
  // The script takes these coordinates, as a move allows -32768 to 32767. The limit to the range
  // comes later, in the driver, when the next poll carries the line out.
  ASSERT_EQ(headless_script("move 700 -20\n"), 0);
  read_mouse();
  EXPECT_EQ(xm, 630);
  EXPECT_EQ(ym, 0);
}

// The left button is bit 0 and the right one bit 1. Pressing left, pressing right, releasing left
// and releasing right therefore give 1, 3, 2 and 0.
TEST(MouseDriver, ButtonBitsFollowTheScript) {
  fresh_machine();
  dos::mouse_reset();
  ASSERT_EQ(headless_script("down\nwait 10\nrdown\nwait 10\nup\nwait 10\nrup\n"), 0);
  std::vector<int> seen;
  // Each read costs 0.1 ms, so 400 passes make 40 ms and reach beyond the script's three waits of
  // 10 ms.
  for (int pass = 0; pass < 400; pass++) {
    read_mouse();
    // Records only changes, so the result doesn't depend on how many passes fall between two
    // script lines.
    if (seen.empty() || seen.back() != buton) seen.push_back(buton);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 0}));
}

TEST(MouseDriver, WithoutAMouseNoButtonIsEverPressed) {
  fresh_machine();
  // This has to follow fresh_machine and precede the reset, whose zero result is how the program
  // learns that there is no mouse.
  headless_set_mouse_present(false);
  EXPECT_EQ(dos::mouse_reset(), 0);
  dos::mouse_show();
  EXPECT_FALSE(pointer_visible());
  ASSERT_EQ(headless_script("click 300 300\ndown\nrdown\n"), 0);
  // Sets three button bits straight from the backend, so the check covers this way in as well as
  // the script.
  input_buttons(7);
  // 200 passes take 20 ms, which is less than the 50 ms a click holds its button, so the loop
  // looks while a press would show.
  for (int pass = 0; pass < 200; pass++) {
    read_mouse();
    ASSERT_EQ(buton, 0) << "pass " << pass;
  }
}

// ------------------------------------------------------------- keyboard

TEST(Keyboard, ScriptKeysAndTypedTextGiveBiosCodes) {
  // A code holds the scan code in its high byte and the character in its low byte: 0x1E61 is scan
  // code 0x1E with 'a', 0x61. The arrows and their neighbours carry 0xE0 in the low byte, and
  // characters outside ASCII have a zero high byte with their code page 437 value below it.
  struct Case {
    const char* line;
    std::vector<uint16_t> codes;
  } cases[] = {
      {"key a", {0x1E61}},
      {"key A", {0x1E41}},
      {"key q Q", {0x1071, 0x1051}},
      {"key 1 ! 0", {0x0231, 0x0221, 0x0B30}},
      {"key enter backspace esc tab space", {0x1C0D, 0x0E08, 0x011B, 0x0F09, 0x3920}},
      {"key ENTER Esc", {0x1C0D, 0x011B}},
      {"key f1 f10 f11 f12", {0x3B00, 0x4400, 0x8500, 0x8600}},
      {"key up down left right", {0x48E0, 0x50E0, 0x4BE0, 0x4DE0}},
      {"key home end pgup pgdn ins del", {0x47E0, 0x4FE0, 0x49E0, 0x51E0, 0x52E0, 0x53E0}},
      {"key é", {0x0082}},
      {"key / ?", {0x352F, 0x353F}},
      {"type Ab c", {0x1E41, 0x3062, 0x3920, 0x2E63}},
      {"type é£ü", {0x0082, 0x009C, 0x0081}},
      {"type Ç ÿ", {0x0080, 0x3920, 0x0098}},
      {"type ░αß■", {0x00B0, 0x00E0, 0x00E1, 0x00FE}},
      {"type \xc2\xa0", {0x00FF}},                      // no-break space
      // A comment starts at a '#' that begins a word, on every line; the
      // blanks before it are not typed. Inside a word '#' is typed, and
      // the key named hash types it anywhere.
      {"type ab # c", {0x1E61, 0x3062}},
      {"type a b\t# c d", {0x1E61, 0x3920, 0x3062}},
      {"type a#1 b#", {0x1E61, 0x0423, 0x0231, 0x3920, 0x3062, 0x0423}},
      {"key hash a # b", {0x0423, 0x1E61}},
      {"type  a", {0x3920, 0x1E61}},              // a blank after the first is typed
      {"key x # the rest is a comment", {0x2D78}},
  };
  for (const Case& c : cases) {
    fresh_machine();
    std::string err;
    ASSERT_EQ(headless_script(c.line, &err), 0) << c.line << ": " << err;
    // Without waits the whole line is due at the first poll, so one drain sees everything. No case
    // gives more than six codes, which keeps them clear of the fifteen-key limit of the buffer.
    EXPECT_EQ(drain_keys(), c.codes) << c.line;
  }
}

// The BIOS buffer holds fifteen keys: those typed while it is full are
// lost, and a key read makes room for one more.
TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
  fresh_machine();
  // Keys 16 to 20 find the buffer full and are lost.
  for (uint16_t k = 1; k <= 20; k++) input_key(k);
  EXPECT_EQ(dos::kb_read(), 1);
  // Reading key 1 freed a single place. 100 takes it and 101 is lost, so what remains is 2 to 15
  // followed by 100.
  input_key(100);
  input_key(101);
  std::vector<uint16_t> rest;
  while (dos::kb_check()) rest.push_back(dos::kb_read());
  std::vector<uint16_t> expected;
  for (uint16_t k = 2; k <= 15; k++) expected.push_back(k);
  expected.push_back(100);
  EXPECT_EQ(rest, expected);
}

TEST(Keyboard, CheckLeavesTheKeyAndReadRemovesIt) {
  fresh_machine();
  EXPECT_EQ(dos::kb_check(), 0);
  input_key(0x1E61);
  input_key(0x3062);
  // Checked twice, because a check that took the key out would already fail at the second call.
  EXPECT_NE(dos::kb_check(), 0);
  EXPECT_NE(dos::kb_check(), 0);
  EXPECT_EQ(dos::kb_read(), 0x1E61);
  EXPECT_NE(dos::kb_check(), 0);
  EXPECT_EQ(dos::kb_read(), 0x3062);
  EXPECT_EQ(dos::kb_check(), 0);
}

TEST(Keyboard, ReadOnAnEmptyQueueWaitsForTheNextKey) {
  fresh_machine();
  ASSERT_EQ(headless_script("wait 300\nkey z\n"), 0);
  // Nothing is queued yet, so the read itself must advance the clock until the script delivers z.
  // The clock then stands at exactly 300 ms, the moment the line came due.
  EXPECT_EQ(dos::kb_read(), 0x2C7A);
  EXPECT_EQ(now_us(), 300000u);
}

// A character without a code gives -1. That includes control characters such as 0x0A and 0x7F, and
// also U+263A, though the code page has a picture for it in the control range. 0x1F600 needs more
// than 16 bits and must not be cut down to a value that happens to be in the table.
TEST(Keyboard, UnicodeToCodePage437) {
  struct Case {
    uint32_t cp;
    int code;
  } cases[] = {
      {'A', 'A'},   {' ', ' '},   {'~', '~'},   {0x7F, -1},    {0x0A, -1},   {0x00C7, 0x80},
      {0x00FC, 0x81}, {0x00E9, 0x82}, {0x00A3, 0x9C}, {0x20A7, 0x9E}, {0x0192, 0x9F},
      {0x00BF, 0xA8}, {0x2310, 0xA9}, {0x2502, 0xB3}, {0x256C, 0xCE}, {0x2580, 0xDF},
      {0x03A9, 0xEA}, {0x221A, 0xFB}, {0x00B2, 0xFD}, {0x00A0, 0xFF}, {0x20AC, -1},
      {0x263A, -1},  {0x00E3, -1},  {0x1F600, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(key_cp437_from_unicode(c.cp), c.code) << std::hex << c.cp;
}

TEST(Keyboard, MalformedUtf8IsRefused) {
  // In order: a byte that can't start a character, a lead byte with nothing after it, a three-byte
  // form cut short, an overlong form, an encoded surrogate, and a continuation byte with no lead
  // after a good letter.
  const char* bad[] = {"\xff", "\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "a\x80"};
  std::vector<uint32_t> out;
  for (const char* s : bad) EXPECT_FALSE(key_utf8_decode(s, &out)) << s;
  // The same vector went through the refused strings, so the exact comparison also shows that
  // nothing from them is left in it. The euro sign decodes here although code page 437 lacks it:
  // decoding and finding a key code are separate steps.
  ASSERT_TRUE(key_utf8_decode("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", &out));
  EXPECT_EQ(out, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
}

// ---------------------------------------------------------------- clock

TEST(VirtualClock, WaitsCostExactlyTheirLength) {
  fresh_machine();
  uint64_t t0 = now_us();
  dos::delay(500);
  EXPECT_EQ(now_us() - t0, 500000u);
  dos::delay(10);
  EXPECT_EQ(now_us() - t0, 510000u);
  // sleep counts in seconds while delay counts in milliseconds: 510 ms plus 5 s makes 5510000
  // microseconds.
  dos::sleep(5);
  EXPECT_EQ(now_us() - t0, 5510000u);
  dos::delay(0);
  // A zero or negative length returns at once. If it were taken as unsigned, -20 would become a
  // very long wait.
  dos::delay(-20);
  EXPECT_EQ(now_us() - t0, 5510000u);
  EXPECT_EQ(headless_now_ms(), 5510u);
}

// Each of the ten calls in a pass is a poll of 100 microseconds: eight mouse reads, one key check
// and one gettime. This cost is what lets a loop that only polls make time pass at all.
TEST(VirtualClock, AMainLoopPassCostsOneMillisecond) {
  fresh_machine();
  struct time t;
  uint64_t t0 = now_us();
  for (int pass = 0; pass < 1000; pass++) {
    for (int k = 0; k < 8; k++) read_mouse();
    dos::kb_check();
    dos::gettime(&t);
  }
  EXPECT_EQ(now_us() - t0, 1000u * 1000u);
}

TEST(VirtualClock, NeverGoesBackwards) {
  fresh_machine();
  // The clock must first be beyond 50 ms, since the time is unsigned and t - 50000 would otherwise
  // wrap round to a moment far ahead.
  dos::delay(100);
  uint64_t t = now_us();
  // A target already passed returns at once and leaves the clock where it is.
  platform_backend()->wait_until_us(t - 50000);
  EXPECT_EQ(now_us(), t);
  platform_backend()->wait_until_us(0);
  EXPECT_EQ(now_us(), t);
}

// The rtc values are BCD, so 0x39 reads as 39 and the year 2000 as 0x00, while gettime gives plain
// numbers. For example, 23:59:59 on 1999-12-31 plus 1500 ms is midnight on 2000-01-01 with 50
// hundredths, carried through every field.
TEST(VirtualClock, BcdClockAndDateFromTheStart) {
  struct Case {
    const char* start;
    int after_ms;
    uint8_t h, mi, s, y, mo, d;
    // These columns list minutes before hours, so 18:45:31 is entered as 45, 18, 0, 31.
    unsigned char ti_min, ti_hour, ti_hund, ti_sec;
  } cases[] = {
      {"1995-03-07 12:00:00", 0, 0x12, 0x00, 0x00, 0x95, 0x03, 0x07, 0, 12, 0, 0},
      {"1995-03-07 12:00:00", 1234, 0x12, 0x00, 0x01, 0x95, 0x03, 0x07, 0, 12, 23, 1},
      {"1995-03-07 09:59:59", 1000, 0x10, 0x00, 0x00, 0x95, 0x03, 0x07, 0, 10, 0, 0},
      {"1999-12-31 23:59:59", 1500, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0, 0, 50, 0},
      {"1996-02-28 23:59:59", 1000, 0x00, 0x00, 0x00, 0x96, 0x02, 0x29, 0, 0, 0, 0},
      {"1995-02-28 23:59:59", 1000, 0x00, 0x00, 0x00, 0x95, 0x03, 0x01, 0, 0, 0, 0},
      {"2000-02-29 18:45:31", 0, 0x18, 0x45, 0x31, 0x00, 0x02, 0x29, 45, 18, 0, 31},
      {"2027-11-19 07:08:09", 30000, 0x07, 0x08, 0x39, 0x27, 0x11, 0x19, 8, 7, 0, 39},
  };
  for (const Case& c : cases) {
    // This call alone puts the clock back between cases: the loop doesn't call fresh_machine, so a
    // start that kept the earlier time would spoil the next row.
    ASSERT_TRUE(headless_start(c.start)) << c.start;
    // delay takes 16 bits, so after_ms must not go above 32767.
    dos::delay((int16_t)c.after_ms);
    uint8_t h, mi, s, y, mo, d;
    dos::rtc_time(&h, &mi, &s);
    dos::rtc_date(&y, &mo, &d);
    std::string what = std::string(c.start) + " + " + std::to_string(c.after_ms) + " ms";
    EXPECT_EQ(h, c.h) << what;
    EXPECT_EQ(mi, c.mi) << what;
    EXPECT_EQ(s, c.s) << what;
    EXPECT_EQ(y, c.y) << what;
    EXPECT_EQ(mo, c.mo) << what;
    EXPECT_EQ(d, c.d) << what;
    // gettime polls first, so it sees the clock 0.1 ms on: still the same hundredth.
    struct time t;
    // The hundredths are cut, not rounded: 1234 ms after the start gives second 1 and hundredth
    // 23.
    dos::gettime(&t);
    EXPECT_EQ(t.ti_min, c.ti_min) << what;
    EXPECT_EQ(t.ti_hour, c.ti_hour) << what;
    EXPECT_EQ(t.ti_hund, c.ti_hund) << what;
    EXPECT_EQ(t.ti_sec, c.ti_sec) << what;
  }
}

TEST(VirtualClock, UnreadableStartsAreRefused) {
  // The rows break one rule each where they can: days the month doesn't have, month 0 or 13, hour
  // 24, minute or second 60, a missing time, a trailing letter, and a moment in 1979.
  const char* bad[] = {"1995-02-29 12:00:00", "1995-13-01 00:00:00", "1995-04-31 00:00:00",
                       "1995-03-07 24:00:00", "1995-03-07 12:60:00", "1995-03-07 12:00:60",
                       "1995-03-07",          "1995-03-07 12:00:00x", "yesterday",
                       "",                    "1979-12-31 23:59:59", "1995-00-07 12:00:00"};
  for (const char* s : bad) EXPECT_FALSE(headless_start(s)) << s;
  // 2000 can be divided by 400 and so is a leap year. A calendar that dropped every century year
  // would refuse this day.
  EXPECT_TRUE(headless_start("2000-02-29 00:00:00"));
}

TEST(VirtualClock, RandomizeSeedsFromTheSecond) {
  // Seconds since 1970 of 1995-03-07 12:00:00 are 794577600, low 16 bits 19136.
  fresh_machine("1995-03-07 12:00:00");
  // Braces evaluate their elements from left to right, so the vector holds the draws in the order
  // they were made.
  std::vector<int16_t> first{dos::rand(), dos::rand(), dos::rand()};
  EXPECT_EQ(first, (std::vector<int16_t>{346, 130, 10982}));  // seed 1 at power-on
  dos::randomize();
  std::vector<int16_t> a{dos::rand(), dos::rand(), dos::rand()};
  EXPECT_EQ(a, (std::vector<int16_t>{7765, 2239, 10761}));
  dos::delay(999);  // still within the same second
  dos::randomize();
  std::vector<int16_t> b{dos::rand(), dos::rand(), dos::rand()};
  // 999 ms later the second count is unchanged, so the same seed starts the same sequence again.
  EXPECT_EQ(a, b);
  // This last millisecond completes the second: the seed becomes 19137 and the numbers change.
  dos::delay(1);
  dos::randomize();
  std::vector<int16_t> c{dos::rand(), dos::rand(), dos::rand()};
  EXPECT_EQ(c, (std::vector<int16_t>{8112, 2023, 21612}));
  // The result type is signed, so this guards against a negative value as much as against one that
  // is too large.
  for (int k = 0; k < 10000; k++) {
    int16_t r = dos::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

// The seed keeps all 16 low bits of the second count: starts 32768 s apart
// differ only in bit 15 and must draw different numbers, starts 65536 s
// apart differ only above the seed and must draw the same.
TEST(VirtualClock, RandomizeSeedHoldsSixteenBitsOfTheSecond) {
  // Each call starts its own machine, so two results can differ only through the start time and
  // the seed taken from it.
  auto draws = [](const char* start) {
    fresh_machine(start);
    dos::randomize();
    std::vector<int16_t> v;
    for (int k = 0; k < 8; k++) v.push_back(dos::rand());
    return v;
  };
  // Second 794601000, low 16 bits 0xA628: bit 15 set.
  const std::vector<int16_t> high = draws("1995-03-07 18:30:00");
  EXPECT_NE(high, draws("1995-03-07 09:23:52"));   // 32768 s earlier: 0x2628
  EXPECT_EQ(high, draws("1995-03-08 12:42:16"));   // 65536 s later: 0xA628 again
}

TEST(VirtualClock, TimeLimitFiresOnceWhenPassed) {
  static int fired;
  // The hook captures nothing, so its counter is static. It has to be cleared here, as it would
  // keep its value if the test ran twice in one process.
  fired = 0;
  fresh_machine();
  headless_time_limit(1000, [] { fired++; });
  // Reaching the limit exactly is not passing it. The mouse read that follows moves the clock to
  // 1000.1 ms, and that fires the hook.
  dos::delay(1000);
  EXPECT_EQ(fired, 0);
  read_mouse();
  EXPECT_EQ(fired, 1);
  dos::delay(5000);
  EXPECT_EQ(fired, 1);
}

// --------------------------------------------------------------- script

TEST(Script, UnreadableLinesAreNamedByNumber) {
  struct Case {
    // A std::string and not a plain pointer, so that the rows with a NUL byte can give their
    // length and keep what follows it.
    std::string text;
    int line;
    // Left empty it matches whatever message comes, because a search for an empty text succeeds at
    // position 0.
    const char* why = "";   // a part of the reason, when it matters which
  } cases[] = {
      {"wait\n", 1},
      {"wait 10 20\n", 1},
      {"wait -5\n", 1},
      {"wait 1.5\n", 1},
      {"move 10\n", 1},
      {"move ten 20\n", 1},
      {"click 1 2 3\n", 1},
      {"# a comment\n\n   \nclick 1 2\nbogus\n", 5},
      {"down\nup\ndown now\n", 3},
      {"key\n", 1},
      {"key a nosuchkey\n", 1},
      {"key f13\n", 1},
      {"key ab\n", 1},
      {"key \xe2\x82\xac\n", 1},
      {"type\n", 1},
      {"wait 5\ntype \xff\n", 2},
      {"shot\n", 1},
      {"dump a.json b.json\n", 1},
      {"Wait 5\n", 1},
      {"wait 10 # ten\nmove 3 4 # there\r\nkey a\n\n# end\nclick\n", 6},
      // Numbers: decimal digits in their range, nothing else.
      {"wait 100000001\n", 1, "0 to 100000000"},
      {"wait 99999999999999999999999\n", 1, "0 to 100000000"},
      {"wait 5\nwait +5\n", 2, "milliseconds"},
      {"wait 0x10\n", 1, "milliseconds"},
      {"wait 5ms\n", 1, "milliseconds"},
      {"wait --5\n", 1, "milliseconds"},
      {"wait -\n", 1, "milliseconds"},
      {"move 32768 0\n", 1, "-32768 to 32767"},
      {"move 0 -32769\n", 1, "-32768 to 32767"},
      {"click 1 99999999999999999999\n", 1, "-32768 to 32767"},
      {"move 1 2e3\n", 1, "-32768 to 32767"},
      // The whole text's time has a bound: eleven waits of the longest.
      {[] {
         // Ten waits of 100000000 ms add up to exactly the allowed 1000000000, so the eleventh
         // line is the first one too many and the one named.
         std::string t;
         for (int k = 0; k < 11; k++) t += "wait 100000000\n";
         return t;
       }(),
       11, "past 1000000000 ms"},
      // Characters type cannot type are refused, as key refuses them.
      {"type a\xe2\x82\xac" "b\n", 1, "'\xe2\x82\xac' has no code page 437 character"},
      {"wait 1\ntype \xe2\x82\xac\n", 2, "no code page 437 character"},
      {"type a\tb\n", 1, "control character U+0009"},
      {"type a\x01\n", 1, "control character U+0001"},
      {"type # all of it a comment\n", 1, "type needs the text"},
      // A NUL byte, a line too long.
      {std::string("wait 5\nkey a\0b\n", 14), 2, "NUL byte"},
      {std::string("key a # \0\n", 10), 1, "NUL byte"},
      {"wait 5\n" + std::string(4097, 'x') + "\n", 2, "longer than 4096 bytes"},
      {"close now\n", 1, "takes nothing"},
      // A '#' inside a word starts no comment, on any line.
      {"wait 10#5\n", 1, "milliseconds"},
      {"move 1 2#3\n", 1, "coordinates"},
      {"key a#\n", 1, "unknown key 'a#'"},
  };
  for (const Case& c : cases) {
    fresh_machine();
    std::string err;
    EXPECT_EQ(headless_script(c.text, &err), c.line) << c.text;
    // rfind with position 0 looks only at the start of the text, so the message must begin with
    // the line number.
    EXPECT_EQ(err.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << c.text << ": " << err;
    // A script with a bad line is not taken in at all.
    EXPECT_TRUE(headless_script_done()) << c.text;
    // For "key a nosuchkey" not even the good a may arrive, since the text is checked as a whole
    // before any of it is queued.
    EXPECT_TRUE(drain_keys().empty()) << c.text;
  }
  fresh_machine();
  EXPECT_EQ(headless_script("# only words\n\nwait 10 # and a wait\nmove 1 2\r\n"), 0);
  // The bounds themselves are good.
  fresh_machine();
  // Holds the outermost coordinates, a wait of nothing, leading zeros that still mean decimal 7,
  // and a line of 4096 bytes, the longest one allowed.
  std::string edges = "move -32768 32767\nclick 32767 -32768\nwait 0\nwait 007\n" +
                      std::string(4096, ' ') + "\n";
  // The total lands exactly on the limit: 50 ms for the first click, 7, nine times 100000000,
  // 99999893, and 50 ms for the last click make 1000000000. A change to one number here needs a
  // matching change in another.
  for (int k = 0; k < 9; k++) edges += "wait 100000000\n";
  edges += "wait 99999893\nclick 1 1\n";   // to the last 50 ms: 1000000000 in all
  std::string err;
  EXPECT_EQ(headless_script(edges, &err), 0) << err;
}

TEST(Script, LinesComeDueAfterTheirWaits) {
  fresh_machine();
  ASSERT_EQ(headless_script("key a\nwait 100\nkey b\nwait 50\nkey c\nwait 20\n"), 0);
  std::vector<std::pair<uint16_t, uint64_t>> got;
  // The script counts as done only when its last wait has ended, so the loop runs to 100 + 50 + 20
  // = 170 ms, although the last key arrives at 150 ms.
  while (!headless_script_done()) {
    // Reading a key that is already there costs no time, so the stamp is the moment of the poll
    // that brought it.
    if (dos::kb_check()) got.push_back({dos::kb_read(), now_us()});
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 0x1E61);
  EXPECT_EQ(got[0].second, 100u);  // the first poll
  EXPECT_EQ(got[1].first, 0x3062);
  // Waits count from when the line before was due, not from the poll that carried it out. Counted
  // from the poll, b would come at 100.1 ms, and such delays would add up over a long script.
  EXPECT_EQ(got[1].second, 100000u);
  EXPECT_EQ(got[2].first, 0x2E63);
  EXPECT_EQ(got[2].second, 150000u);
  EXPECT_EQ(now_us(), 170000u);
}

TEST(Script, AWaitCarriesOutTheLinesDueInIt) {
  fresh_machine();
  ASSERT_EQ(headless_script("wait 100\nkey a\nwait 100\nkey b\n"), 0);
  // 150 ms lies between the keys at 100 and 200 ms, so one line is still open. The next delay goes
  // on to 500 ms and passes the second.
  dos::delay(150);
  EXPECT_FALSE(headless_script_done());
  dos::delay(350);
  // Both keys went into the buffer during the delay, nothing polled.
  EXPECT_TRUE(headless_script_done());
  EXPECT_EQ(drain_keys(), (std::vector<uint16_t>{0x1E61, 0x3062}));
}

TEST(Script, ClickHoldsTheButtonFiftyMilliseconds) {
  fresh_machine();
  dos::mouse_reset();
  ASSERT_EQ(headless_script("click 100 200\n"), 0);
  // The click is due at time 0, but it takes effect only with this first poll.
  read_mouse();
  EXPECT_EQ(xm, 100);
  EXPECT_EQ(ym, 200);
  EXPECT_EQ(buton, 1);
  while (buton == 1) read_mouse();
  EXPECT_EQ(now_us(), 50000u);  // the first read once the up is due
}

TEST(Script, EndHookRunsOnceAfterTheTrailingWait) {
  static int ends;
  static uint64_t end_at;
  ends = 0;
  fresh_machine();
  headless_on_script_end([] {
    ends++;
    end_at = platform_backend()->now_us();
  });
  ASSERT_EQ(headless_script("key a\nwait 250\n"), 0);
  // 5000 checks take 500 ms, twice the length of the script, which leaves ample time for a second
  // call of the hook to show.
  for (int k = 0; k < 5000; k++) dos::kb_check();
  EXPECT_EQ(ends, 1);
  // The hook waits for the end of the trailing wait and doesn't run at the last key, which was due
  // at the start.
  EXPECT_EQ(end_at, 250000u);
  // More lines start where the last wait ended, and end once more.
  ASSERT_EQ(headless_script("wait 10\nkey b\n"), 0);
  // The new wait counts from 250 ms and so was over at 260 ms, while the clock already stood at
  // 500 ms.
  dos::delay(100);
  dos::kb_check();
  EXPECT_EQ(ends, 2);
}

TEST(Script, AppendedLinesFollowAPendingWait) {
  fresh_machine();
  ASSERT_EQ(headless_script("wait 300\n"), 0);
  ASSERT_EQ(headless_script("key a\n"), 0);
  // The check below adds 0.1 ms and so looks at 299.1 ms, still before the key is due. After one
  // more millisecond it is there.
  dos::delay(299);
  EXPECT_EQ(dos::kb_check(), 0);
  dos::delay(1);
  EXPECT_NE(dos::kb_check(), 0);
}

TEST(Script, FreshMachineForgetsTheScript) {
  fresh_machine();
  ASSERT_EQ(headless_script("wait 100\nkey a\n"), 0);
  fresh_machine();
  EXPECT_TRUE(headless_script_done());
  // Goes beyond the 100 ms at which the forgotten key would have come.
  dos::delay(200);
  EXPECT_EQ(dos::kb_check(), 0);
}

TEST(Script, DumpLineCallsTheHook) {
  static std::vector<std::string> dumps;
  dumps.clear();
  fresh_machine();
  // The path is copied into a string at once, so the list doesn't depend on how long the pointer
  // stays valid.
  headless_on_dump([](const char* path) { dumps.push_back(path); });
  ASSERT_EQ(headless_script("dump one.json\nwait 5\ndump two.json\n"), 0);
  for (int k = 0; k < 100; k++) read_mouse();
  EXPECT_EQ(dumps, (std::vector<std::string>{"one.json", "two.json"}));
}

// ------------------------------------------------------ sound and outputs

TEST(Speaker, LogsEveryEventInVirtualMilliseconds) {
  fresh_machine();
  dos::sound(440);
  dos::delay(100);
  dos::nosound();
  dos::delay(33);
  for (int k = 0; k < 7; k++) read_mouse();  // 0.7 ms: still 133
  // Times are cut to whole milliseconds: 133.7 is logged as 133, and after one more millisecond
  // 134.7 as 134.
  dos::sound(2000);
  dos::delay(1);
  dos::sound(30);
  // A frequency of 0 is logged as nosound, the same entry that a call of nosound leaves.
  dos::sound(0);
  EXPECT_EQ(sound_log(), (std::vector<std::string>{"0 sound 440", "100 nosound", "133 sound 2000",
                                                   "134 sound 30", "134 nosound"}));
  headless_clear_sound_log();
  EXPECT_TRUE(sound_log().empty());
}

TEST(Console, TextIsCapturedAndKeysComeFromTheGivenInput) {
  fresh_machine();
  dos::cputs("Graphics error: none\n");
  dos::cputs("Press any key to halt:");
  EXPECT_EQ(headless_console(), "Graphics error: none\nPress any key to halt:");
  headless_console_input("xy");
  EXPECT_EQ(dos::getch(), 'x');
  EXPECT_EQ(dos::getch(), 'y');
  // Once the given input is used up, getch returns -1 and doesn't wait.
  EXPECT_EQ(dos::getch(), -1);
  fresh_machine();
  EXPECT_EQ(headless_console(), "");
}

TEST(Picture, PngHoldsTheFramebufferInThePalette) {
  fresh_machine();
  setfillstyle(1, 4);
  // Both corners belong to the bar, so it covers x 10 to 29 and y 20 to 39.
  bar(10, 20, 29, 39);
  putpixel(639, 479, 14);
  // The reset puts the pointer at (320, 240), the black pixel that is looked at further down.
  dos::mouse_reset();
  dos::mouse_show();  // the pointer never goes into the picture
  TempDir dir;
  std::string a = dir / "a.png", b = dir / "b.png";
  ASSERT_TRUE(screen_png_write(a.c_str()));
  ASSERT_TRUE(screen_png_write(b.c_str()));
  // Two writes of an unchanged screen must match byte for byte, so nothing that varies between
  // writes may go into the file.
  EXPECT_EQ(read_file(a), read_file(b));

  png_image img;
  std::memset(&img, 0, sizeof img);
  // libpng's simplified reader requires a cleared structure with its version set before the first
  // call.
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, a.c_str()));
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.height, 480u);
  // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it:
  // three bytes for each of 640 by 480 pixels make 921600.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
  const uint8_t* fb = gfx_framebuffer();
  int wrong = 0;
  for (int i = 0; i < 640 * 480; i++) {
    // The low four bits of a framebuffer byte select the colour, and the palette entry holds red,
    // green and blue from the high byte down.
    uint32_t c = gfx_palette[fb[i] & 15];
    if (rgb[3 * i] != (c >> 16 & 255) || rgb[3 * i + 1] != (c >> 8 & 255) || rgb[3 * i + 2] != (c & 255))
      wrong++;
  }
  EXPECT_EQ(wrong, 0);
  // Three bytes per pixel and 640 pixels per row: this is the red byte at x 15, y 25, inside the
  // bar. The + 2 in the next check picks the blue byte.
  EXPECT_EQ(rgb[3 * (25 * 640 + 15)], 0xAA);      // red bar
  EXPECT_EQ(rgb[3 * (479 * 640 + 639) + 2], 0x55);  // yellow corner pixel
  EXPECT_EQ(rgb[3 * (240 * 640 + 320)], 0);         // black under the pointer

  putpixel(0, 0, 15);
  ASSERT_TRUE(screen_png_write(b.c_str()));
  EXPECT_NE(read_file(a), read_file(b));
  EXPECT_FALSE(screen_png_write((dir / "no/such/folder.png").c_str()));
}

// ------------------------------------------------------------ mibo-script

namespace {

struct ScriptRun {
  // The exit status of the program, or -1 if it didn't end by a normal exit.
  int status;
  std::string err;
};

// Runs the built program in the given folder through the shell and returns its exit status and
// what it wrote to standard error. The arguments go into the command as they are, so the shell
// splits them, and a value with a blank needs its own quotes, as in --start '1995-02-30 10:00:00'.
ScriptRun mibo_script(const std::string& args, const TempDir& dir) {
  std::string err = dir / "stderr.txt";
  std::string cmd = "cd '" + dir.path() + "' && " MIBO_SCRIPT " " + args + " </dev/null >/dev/null 2>'" + err + "'";
  int rc = std::system(cmd.c_str());
  // The value from system is a wait status. WEXITSTATUS means something only if WIFEXITED holds.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(err)};
}

void write(const std::string& path, const std::string& text) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a program is started on it. Binary mode and the string's own length keep NUL bytes and
  // line ends as given.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(MiboScript, BadLinesAndArgumentsEndWithStatusTwo) {
  TempDir dir;
  write(dir / "bad.txt", "wait 10\nmove 1 2\nfly away\n");
  write(dir / "good.txt", "wait 10\n");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"bad.txt", "line 3"},
      {"", "usage"},
      {"good.txt good.txt", "usage"},
      {"--frobnicate good.txt", "usage"},
      {"--start 1995-03-07 good.txt", "usage"},
      {"--start '1995-02-30 10:00:00' good.txt", "1995-02-30"},
      {"missing.txt", "missing.txt"},
      {"--dir no-such-folder good.txt", "no-such-folder"},
      {".", ".: it is a folder, not a script"},
      {"nul.txt", "nul.txt: line 2: the line holds a NUL byte"},
      {"late.txt", "late.txt: line 5003: unknown key 'nokey'"},
  };
  // The length is given because a plain literal would stop at the NUL: 8 bytes for the first line
  // and 7 for the second.
  write(dir / "nul.txt", std::string("wait 10\nkey a\0\n", 15));
  // A file is checked through before anything runs: the shot before the
  // bad line is never taken.
  std::string late = "wait 1500\nshot early.png\n";
  for (int k = 0; k < 5000; k++) late += "click 10 10\n";
  write(dir / "late.txt", late + "key nokey\n");
  for (const Case& c : cases) {
    ScriptRun r = mibo_script(c.args, dir);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "early.png"));
}

// Asked for help, it prints its usage on standard output and succeeds, so
// `mibo-script --help | less` shows it; nothing runs.
TEST(MiboScript, HelpPrintsTheUsageAndRunsNothing) {
  TempDir dir;
  for (const char* flag : {"--help", "-h"}) {
    std::string out = dir / "stdout.txt";
    // Builds its own command, because mibo_script throws standard output away and that is the
    // stream looked at here.
    std::string cmd = "cd '" + dir.path() + "' && " MIBO_SCRIPT " " + flag + " </dev/null >'" + out + "' 2>/dev/null";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << flag;
    EXPECT_EQ(WEXITSTATUS(rc), 0) << flag;
    EXPECT_EQ(read_file(out).rfind("usage: mibo-script", 0), 0u) << flag << ": " << read_file(out);
  }
}

// A pipe is read once, as its lines come due: the lines before a bad one
// are carried out, and the bad one ends the run with status 2 when reached.
TEST(MiboScript, BadLineOfAPipeEndsTheRunWhenReached) {
  TempDir dir;
  // The program needs this table to keep running: without it, it shows an error window and ends
  // with status 1 by itself.
  std::filesystem::copy_file(std::string(MIBO_SOURCE_DIR) + "/data/score.dat", dir / "score.dat");
  struct Case {
    std::string text;
    int status;
    const char* message;   // "" for none
  } cases[] = {
      {"wait 1500\nshot early.png\nwait 100\nwait 99999999999\nshot late.png\n", 2,
       "/dev/stdin: line 4: wait takes one count of milliseconds"},
      {"wait 1500\nshot early.png\nkey a\x01\n", 2, "/dev/stdin: line 3: unknown key"},
      {"wait 1500\nshot early.png\ntype ab\x01\n", 2, "/dev/stdin: line 3: type: the control character U+0001"},
      {"wait 1500\nshot early.png\nwait 10\nshot late.png\n", 0, ""},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so a picture left by the case before would pass for one of this
    // run. Removing a file that isn't there is no error.
    std::filesystem::remove(dir / "early.png");
    std::filesystem::remove(dir / "late.png");
    write(dir / "pipe.txt", c.text);
    std::string err = dir / "stderr.txt";
    // cat makes the input a real pipe, where a redirected file would not be one. The shell reports
    // the status of the last command in a pipeline, which is that of mibo-script.
    std::string cmd = "cd '" + dir.path() + "' && cat pipe.txt | " MIBO_SCRIPT " /dev/stdin >/dev/null 2>'" +
                      err + "'";
    int rc = std::system(cmd.c_str());
    std::string msg = read_file(err);
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, c.status) << c.text << ": " << msg;
    EXPECT_TRUE(std::filesystem::exists(dir / "early.png")) << c.text;
    // late.png stands after the bad line, so it may exist only when the run went through to its
    // end.
    EXPECT_EQ(std::filesystem::exists(dir / "late.png"), c.status == 0) << c.text;
    if (*c.message) EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << ": " << msg;
    else EXPECT_EQ(msg, "") << c.text;
  }
}

// A close line asks the program to quit, as closing the window does: the
// game's Quit runs at its next look at the mouse, and ends with status 0.
TEST(MiboScript, CloseLineQuitsTheProgram) {
  TempDir dir;
  std::filesystem::copy_file(std::string(MIBO_SOURCE_DIR) + "/data/score.dat", dir / "score.dat");
  write(dir / "close.txt", "wait 1500\nclose\nwait 2000\nshot late.png\n");
  ScriptRun r = mibo_script("close.txt", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("with 1 line not carried out (from line 4 of close.txt)"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));
}

TEST(MiboScript, SameScriptSameFiles) {
  TempDir dir;
  std::string score = std::string(MIBO_SOURCE_DIR) + "/data/score.dat";
  write(dir / "play.txt",
        "wait 1200\nmove 400 300\nshot s.png\ndump s.json\nclick 305 101\nwait 400\n"
        "click 338 134\nwait 3000\nkey s\nwait 800\nshot t.png\ndump t.json\n");
  // Five outputs for each run: the two pictures, the two dumps and the sound log.
  std::string outputs[2][5];
  for (int run = 0; run < 2; run++) {
    std::string sub = dir / ("run" + std::to_string(run));
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    // Each run gets its own copy, so a change the first run makes to the table can't reach the
    // second.
    if (std::filesystem::exists(score)) std::filesystem::copy_file(score, sub + "/score.dat");
    // Relative paths of the script and the sound log are taken before entering --dir.
    ScriptRun r = mibo_script("--dir run" + std::to_string(run) + " --sound snd" + std::to_string(run) +
                            ".log --start '1995-03-07 12:00:00' play.txt",
                        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const char* names[] = {"s.png", "s.json", "t.png", "t.json"};
    for (int k = 0; k < 4; k++) {
      outputs[run][k] = read_file(sub + "/" + names[k]);
      // read_file gives an empty string for a missing file, so without this check two runs that
      // wrote nothing would count as equal.
      EXPECT_FALSE(outputs[run][k].empty()) << names[k];
    }
    // The log lies in the outer folder and not in the run's own, since its path is resolved before
    // --dir is entered.
    outputs[run][4] = read_file(dir / ("snd" + std::to_string(run) + ".log"));
  }
  // Compared inside EXPECT_TRUE, so a difference gives the number of the output and doesn't print
  // a whole picture.
  for (int k = 0; k < 5; k++) EXPECT_TRUE(outputs[0][k] == outputs[1][k]) << "output " << k << " differs";
  // Guards the comparison above: a program that stood still would also give equal files in both
  // runs.
  EXPECT_TRUE(outputs[0][1] != outputs[0][3]) << "the clock stood still between the dumps";
  EXPECT_EQ(outputs[0][1].rfind("{\"t\":", 0), 0u) << outputs[0][1];
  EXPECT_NE(outputs[0][1].find("\"pointer\":{\"x\":400,\"y\":300,\"visible\":"), std::string::npos)
      << outputs[0][1];
}

TEST(MiboScript, DumpIsOneCompactLineInAFixedOrder) {
  TempDir dir;
  // A score table whose first name needs escaping: a quote, a backslash and
  // a control character survive the file's shifted storage.
  const char* names[10] = {"A\"B\\C\x01", "ann", "bob", "cy", "dee", "eve", "fay", "gus", "hal", "ivy"};
  std::string file = "\xE1\xE2\xE3";
  for (int k = 0; k < 10; k++) {
    char entry[16];
    // Ten characters for the name and five for the score fill the buffer exactly with the closing
    // NUL, so a name may have at most ten.
    std::snprintf(entry, sizeof entry, "%10s%5d", names[k], 100 - 10 * k);
    // Each byte is stored doubled, 'a' as 0xC2 for 0x61. The characters used are all below 0x80,
    // so no bit is lost. The closing NUL is not stored.
    for (int b = 0; b < 15; b++) file += (char)(((unsigned char)entry[b] * 2) & 0xFF);
  }
  // Three leading bytes and ten entries of 15 bytes.
  ASSERT_EQ(file.size(), 153u);
  write(dir / "score.dat", file);
  write(dir / "dump.txt", "wait 1500\nmove 100 120\nwait 20\ndump state.json\n");
  ScriptRun r = mibo_script("dump.txt", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string json = read_file(dir / "state.json");
  // Must end the test here on an empty file, as back() below needs at least one character.
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.back(), '\n');
  // The first line end found is also the last character, so there is just one line.
  EXPECT_EQ(json.find('\n'), json.size() - 1) << "one line";
  for (const char* loose : {": ", ", ", "{ ", "[ ", " }", " ]"})
    EXPECT_EQ(json.find(loose), std::string::npos) << "'" << loose << "' in " << json;
  const char* keys[] = {"\"t\":",      "\"tabela\":[[", "\"tab\":[",  "\"scor\":",  "\"q\":",
                        "\"sunet\":",  "\"next\":",     "\"selectat\":", "\"iesire\":", "\"al\":",
                        "\"negr\":",   "\"negru\":",    "\"pct\":[100,90,80,70,60,50,40,30,20,10]",
                        "\"nume\":[\"    A\\\"B\\\\C\\u0001\",\"       ann\"",
                        "\"pointer\":{\"x\":100,\"y\":120,\"visible\":true}}"};
  size_t at = 0;
  for (const char* k : keys) {
    // Each search starts where the one before matched, so a key that is present but too early
    // counts as missing. After a miss the place stays, and the remaining keys are still checked.
    // The closing quote in each pattern keeps "negr" from matching "negru".
    size_t p = json.find(k, at);
    EXPECT_NE(p, std::string::npos) << k << " missing or out of order in " << json;
    if (p != std::string::npos) at = p;
  }
  // Carried out at its own time.
  ASSERT_EQ(json.rfind("{\"t\":", 0), 0u) << json;
  // Skips the five characters of {"t": and reads the number up to the comma: 1500 + 20 ms, the
  // moment the dump was due.
  EXPECT_EQ(std::strtol(json.c_str() + 5, nullptr, 10), 1520);
  // Nine columns of nine squares.
  size_t open = json.find("\"tabela\":[") + 10, close = json.find("]]", open);
  // open points at the bracket of the first column, ten characters after the key begins, and close
  // at the bracket that ends the last one. The cut therefore holds the columns without the outer
  // pair.
  std::string board = json.substr(open, close + 1 - open);
  int rows = 0, commas = 0;
  for (char c : board) {
    rows += c == '[';
    commas += c == ',';
  }
  EXPECT_EQ(rows, 9) << board;
  // Eight commas inside each of the nine columns and eight between them, 80 in all.
  EXPECT_EQ(commas, 9 * 8 + 8) << board;
}

// Lines due after the program has ended are not carried out, and standard
// error says how many and when the program ended. Without a "score.dat" the
// program shows its error window and ends by itself, with status 1. A line
// due at the very moment it ends is carried out: the clock reached that
// moment in the program's last wait.
TEST(MiboScript, LinesLeftAtTheProgramsEndAreReported) {
  TempDir dir;
  write(dir / "late.txt", "wait 1000\nshot a.png\nwait 20000\nkey q\n# a comment\nclick 1 1\nwait 5\n");
  ScriptRun first = mibo_script("late.txt", dir);
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  std::smatch m;
  // Stops the test when nothing matches, as the groups are used below. They point into first.err,
  // so first has to stay unchanged as long as m is read.
  ASSERT_TRUE(std::regex_match(first.err, m,
                               std::regex("mibo-script: the program ended at ([0-9]+)\\.([0-9]{3}) s "
                                          "with 2 lines not carried out \\(from line 4 of late\\.txt\\)\n")))
      << first.err;
  // The fraction has exactly three digits, so it can be added as milliseconds: 6.123 s would give
  // 6123.
  const long end_ms = std::stol(m[1]) * 1000 + std::stol(m[2]);
  // The error window's five seconds and its tones, after the start.
  EXPECT_GT(end_ms, 5600);
  EXPECT_LT(end_ms, 8000);

  struct Case {
    const char* what;
    long wait_ms;          // before the line
    const char* line;
    const char* after;     // what follows it
    int status;
    bool shot;             // x.png was written
    const char* message;   // "" for none
  } cases[] = {
      {"a shot at the end", end_ms, "shot x.png", "", 0, true, ""},
      {"then a wait", end_ms, "shot x.png", "wait 1\n", 1, true, ""},
      {"a shot just after", end_ms + 1, "shot x.png", "", 1, false, "with 1 line not carried out (from line 2 "},
      {"a click across the end", end_ms - 20, "click 5 5", "", 1, false,
       "with 1 line not carried out (from line 2 "},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "x.png");
    write(dir / "edge.txt", "wait " + std::to_string(c.wait_ms) + "\n" + c.line + "\n" + c.after);
    ScriptRun r = mibo_script("edge.txt", dir);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(std::filesystem::exists(dir / "x.png"), c.shot) << c.what;
    if (*c.message == 0) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
      // The end must fall at the same moment as in the first run, whatever the script holds.
      EXPECT_EQ(r.err.rfind("mibo-script: the program ended at " + m[1].str() + "." + m[2].str() + " s ", 0),
                0u)
          << c.what << ": " << r.err;
    }
  }
}
