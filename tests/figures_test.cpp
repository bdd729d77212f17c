// SPDX-License-Identifier: MIT
// The little figures on the board and in the preview, and the large figure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "state/globals.h"
#include "support.h"

namespace {

int fill_color_left() {
  bar(0, 0, 0, 0);
  return (int)getpixel(0, 0);
}

void paint_screen(int c) {
  setfillstyle(1, c);
  bar(0, 0, 639, 479);
}

struct Box {
  int l = 9999, t = 9999, r = -1, b = -1;
};

// The box around every pixel that is no longer the background color.
Box changed_box(int background) {
  Box k;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++)
      if ((int)getpixel(x, y) != background) {
        k.l = std::min(k.l, x), k.r = std::max(k.r, x);
        k.t = std::min(k.t, y), k.b = std::max(k.b, y);
      }
  return k;
}

struct Square {
  int i, j;
};

void PrintTo(const Square& s, std::ostream* os) { *os << "i" << s.i << "_j" << s.j; }

class SquareTest : public ::testing::TestWithParam<Square> {};

// A figure fits its square, inside the bar that empties the square, so
// clearing the square removes it whole.
TEST_P(SquareTest, FigureLiesInsideItsSquareAndClearingRemovesIt) {
  const Square s = GetParam();
  fresh_machine();
  paint_screen(1);
  tokulet(9, s.i + 1, s.j + 1);
  Box k = changed_box(1);
  EXPECT_EQ(k.l, 33 * s.i + 293);
  EXPECT_EQ(k.r, 33 * s.i + 317);
  EXPECT_EQ(k.t, 33 * s.j + 90);
  EXPECT_EQ(k.b, 33 * s.j + 113);
  // The eyes are where the clock tick looks for them.
  EXPECT_EQ((int)getpixel(33 * s.i + 300, 33 * s.j + 99), 15);
  EXPECT_EQ((int)getpixel(33 * s.i + 310, 33 * s.j + 99), 15);
  clear_square(s.i, s.j);
  EXPECT_EQ(count_color(0, 0, 639, 479, 1), 640 * 480 - 29 * 29);
  EXPECT_TRUE(all_color(33 * s.i + 290, 33 * s.j + 88, 33 * s.i + 318, 33 * s.j + 116, 7));
}

INSTANTIATE_TEST_SUITE_P(Corners, SquareTest,
                         ::testing::Values(Square{0, 0}, Square{8, 0}, Square{0, 8},
                                           Square{8, 8}, Square{4, 3}));

// A preview figure fits its preview box.
TEST(Tokulet1, PreviewFigureLiesInsideItsBox) {
  for (int n = 1; n <= 3; n++) {
    SCOPED_TRACE("slot " + std::to_string(n));
    fresh_machine();
    paint_screen(1);
    tokulet1(12, n);
    Box k = changed_box(1);
    EXPECT_EQ(k.l, 40 * n + 6);
    EXPECT_EQ(k.r, 40 * n + 30);
    EXPECT_EQ(k.t, 358);
    EXPECT_EQ(k.b, 381);
    EXPECT_GE(k.l, 40 * n + 2);   // within the sunken preview box
    EXPECT_LE(k.r, 40 * n + 34);
    EXPECT_EQ((int)getpixel(40 * n + 18 + 9, 370), 12);
  }
}

// Hidden preview: nothing changes, not even the colors a caller set.
TEST(Tokulet1, DoesNothingWhilePreviewIsHidden) {
  fresh_machine();
  paint_screen(7);
  setcolor(5);
  setfillstyle(1, 3);
  next = 0;
  std::vector<uint8_t> before = screen_copy();
  for (int n = 1; n <= 3; n++) tokulet1(10, n);
  EXPECT_EQ(screen_copy(), before);
  EXPECT_EQ(getcolor(), 5);
  EXPECT_EQ(fill_color_left(), 3);
}

struct Look {
  int c;
  int head, muzzle;   // the colors the face parts end up in
};

void PrintTo(const Look& lk, std::ostream* os) { *os << "c" << lk.c; }

class LookTest : public ::testing::TestWithParam<Look> {};

// Each part of a little figure in its color: head and ears in c, the muzzle
// in c (white for the black figure, c = 16), white eyes, a black nose and
// mouth, black outlines.
TEST_P(LookTest, PartsInTheirColors) {
  const Look lk = GetParam();
  fresh_machine();
  paint_screen(7);
  tokulet(lk.c, 5, 5);   // square (4, 4)
  const int hx = 33 * 5 + 272, hy = 33 * 5 + 69;
  struct Probe {
    const char* part;
    int x, y, color;
  } probes[] = {
      {"head", hx + 8, hy - 1, lk.head},
      {"head, left", hx - 8, hy + 1, lk.head},
      {"left ear", hx - 8, hy - 11, lk.head},
      {"right ear", hx + 8, hy - 11, lk.head},
      {"muzzle", hx - 4, hy + 5, lk.muzzle},
      {"muzzle", hx + 4, hy + 6, lk.muzzle},
      {"left eye", hx - 5, hy - 3, 15},
      {"right eye", hx + 5, hy - 3, 15},
      {"nose", hx, hy + 4, 0},
      {"mouth", hx - 2, hy + 8, 0},
      {"mouth", hx + 2, hy + 8, 0},
      {"head outline", hx + 12, hy, 0},
      {"head outline", hx, hy + 11, 0},
      {"ear outline", hx - 7, hy - 12, 0},
      {"background", hx + 12, hy - 11, 7},
  };
  for (const Probe& p : probes)
    EXPECT_EQ((int)getpixel(p.x, p.y), p.color) << p.part << " at " << p.x << "," << p.y;
  EXPECT_EQ(getcolor(), 0);
  EXPECT_EQ(fill_color_left(), 0);
}

INSTANTIATE_TEST_SUITE_P(Colors, LookTest,
                         ::testing::Values(Look{6, 6, 6}, Look{9, 9, 9}, Look{10, 10, 10},
                                           Look{11, 11, 11}, Look{12, 12, 12},
                                           Look{13, 13, 13}, Look{14, 14, 14},
                                           Look{15, 15, 15}, Look{16, 0, 15}, Look{3, 3, 3}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                           return "c" + std::to_string(i.param.c);
                         });

// The black figure holds only black and white; the white one has a white
// muzzle on a white head, set apart only by its black outline.
TEST(Tokulet, BlackAndWhiteFiguresKeepToTwoColors) {
  for (int c : {16, 15}) {
    SCOPED_TRACE(c);
    fresh_machine();
    paint_screen(7);
    tokulet(c, 1, 1);
    const int hx = 305, hy = 102;
    int other = 0;
    for (int y = hy - 12; y <= hy + 11; y++)
      for (int x = hx - 12; x <= hx + 12; x++) {
        int p = (int)getpixel(x, y);
        if (p != 0 && p != 15 && p != 7) other++;
      }
    EXPECT_EQ(other, 0);
    // The muzzle outline crosses the middle of the white face in black.
    EXPECT_EQ((int)getpixel(hx - 7, hy + 5), 0);
    EXPECT_EQ((int)getpixel(hx + 7, hy + 5), 0);
  }
}

// The large figure: brown head and ears darkened in a checkerboard, grey
// muzzle, empty white eyes, black nose and a small black smile.
TEST(Tok, LargeFigure) {
  fresh_machine();
  paint_screen(7);
  setcolor(0);
  tok();
  // The fur: x + y even turned black, odd stayed brown.
  EXPECT_EQ((int)getpixel(98, 240), 0);
  EXPECT_EQ((int)getpixel(99, 240), 6);
  EXPECT_EQ((int)getpixel(80, 240), 0);    // left ear
  EXPECT_EQ((int)getpixel(80, 241), 6);
  EXPECT_EQ((int)getpixel(116, 242), 0);
  EXPECT_EQ((int)getpixel(117, 242), 6);
  int brown_even = 0, brown_odd = 0;
  for (int y = 220; y <= 309; y++)
    for (int x = 58; x <= 137; x++)
      if (getpixel(x, y) == 6) ((x + y) % 2 ? brown_odd : brown_even)++;
  EXPECT_EQ(brown_even, 0);
  EXPECT_GT(brown_odd, 1000);
  // The parts that are not fur keep their colors.
  EXPECT_TRUE(all_color(90, 280, 92, 290, 7));     // muzzle, left of the nose
  EXPECT_TRUE(all_color(75, 262, 81, 268, 15));    // eye white, no pupil yet
  EXPECT_TRUE(all_color(115, 262, 121, 268, 15));
  EXPECT_TRUE(all_color(97, 281, 99, 283, 0));     // nose
  // The smile: what stays black of the three rows.
  struct Run {
    int y, x1, x2, color;
  } smile[] = {
      {293, 90, 91, 0}, {293, 92, 104, 7}, {293, 105, 106, 0},
      {294, 92, 94, 0}, {294, 95, 100, 7}, {294, 101, 104, 0},
      {295, 95, 100, 0},
  };
  for (const Run& r : smile)
    EXPECT_TRUE(all_color(r.x1, r.y, r.x2, r.y, r.color)) << "row " << r.y << " x " << r.x1;
  // Everything lies in the large figure's box.
  const int changed_in_box = 81 * 80 - count_color(58, 228, 138, 307, 7);
  EXPECT_EQ(640 * 480 - count_color(0, 0, 639, 479, 7), changed_in_box);
  EXPECT_EQ(getcolor(), 7);
  EXPECT_EQ(fill_color_left(), 0);
}

// The fur step reads the screen: brown left there by an earlier drawing
// darkens on the checkerboard, other colors do not.
TEST(Tok, FurDarkensOnlyBrownAlreadyOnScreen) {
  fresh_machine();
  paint_screen(7);
  putpixel(60, 222, 6);    // x + y even: darkened
  putpixel(61, 222, 6);    // odd: kept
  putpixel(62, 222, 12);   // not brown: kept
  putpixel(58, 309, 6);    // odd row, starts one further right
  putpixel(59, 309, 6);    // x + y even on the last row: darkened
  putpixel(140, 250, 6);   // right of the range: kept
  setcolor(0);
  tok();
  EXPECT_EQ((int)getpixel(60, 222), 0);
  EXPECT_EQ((int)getpixel(61, 222), 6);
  EXPECT_EQ((int)getpixel(62, 222), 12);
  EXPECT_EQ((int)getpixel(58, 309), 6);
  EXPECT_EQ((int)getpixel(59, 309), 0);
  EXPECT_EQ((int)getpixel(140, 250), 6);
}

}  // namespace
