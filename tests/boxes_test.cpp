// SPDX-License-Identifier: MIT
// Bars, bevelled boxes, window frames and the emblem, checked pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/boxes.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "support.h"

namespace {

struct Seg {
  int x1, y1, x2, y2;
};

bool on_seg(const Seg& s, int x, int y) {
  // Every line of a window frame is horizontal or vertical.
  if (s.x1 == s.x2) return x == s.x1 && y >= std::min(s.y1, s.y2) && y <= std::max(s.y1, s.y2);
  return y == s.y1 && x >= std::min(s.x1, s.x2) && x <= std::max(s.x1, s.x2);
}

// The fill color a procedure left: a bar drawn now shows it.
int fill_color_left() {
  bar(0, 0, 0, 0);
  return (int)getpixel(0, 0);
}

struct Window {
  const char* name;
  int x1, x2, y1, y2, d, c1, c2, c3, c4, c5;
  std::vector<Seg> c4_lines, c5_lines;
  int title_l, title_t, title_r, title_b;
  int client_l, client_t, client_r, client_b;
};

const std::vector<Window>& windows() {
  static const std::vector<Window> w = {
      {"dialog", 286, 588, 82, 384, 11, 15, 8, 7, 15, 8,
       {{300, 96, 300, 370}, {301, 96, 574, 96}, {573, 97, 573, 369}, {301, 369, 573, 369},
        {322, 369, 322, 381}, {551, 369, 551, 381}, {289, 347, 300, 347}, {573, 347, 585, 347},
        {289, 118, 585, 118}, {322, 85, 322, 118}, {551, 85, 551, 118}, {529, 96, 529, 118}},
       {{301, 97, 301, 369}, {302, 97, 574, 97}, {574, 97, 574, 370}, {301, 370, 573, 370},
        {323, 370, 323, 381}, {552, 370, 552, 381}, {289, 348, 300, 348}, {574, 348, 585, 348},
        {289, 119, 585, 119}, {323, 85, 323, 118}, {552, 85, 552, 118}, {530, 97, 530, 118}},
       324, 98, 528, 117, 302, 120, 572, 368},
      {"whole screen", 0, 639, 0, 479, 14, 15, 8, 7, 8, 15,
       {{17, 17, 17, 462}, {18, 17, 622, 17}, {621, 18, 621, 461}, {18, 461, 621, 461},
        {45, 461, 45, 476}, {593, 461, 593, 476}, {3, 433, 17, 433}, {621, 433, 636, 433},
        {3, 45, 636, 45}, {45, 3, 45, 45}, {593, 3, 593, 45}, {565, 17, 565, 45}},
       {{18, 18, 18, 461}, {19, 18, 622, 18}, {622, 18, 622, 462}, {18, 462, 621, 462},
        {46, 462, 46, 476}, {594, 462, 594, 476}, {3, 434, 17, 434}, {622, 434, 636, 434},
        {3, 46, 636, 46}, {46, 3, 46, 45}, {594, 3, 594, 45}, {566, 18, 566, 45}},
       47, 19, 564, 44, 19, 47, 620, 460},
  };
  return w;
}

// The message window is the dialog with its top edge 100 pixels lower and
// its bottom edge 100 higher, in light red and red: every x stays, every y
// of the upper half moves down by 100 and of the lower half up by 100.
std::vector<Window> all_windows() {
  std::vector<Window> all = windows();
  Window m = all[0];
  m.name = "message";
  m.y1 = 182, m.y2 = 284;
  m.c1 = 12, m.c2 = 4, m.c3 = 12, m.c4 = 12, m.c5 = 4;
  auto shift = [](int y) { return y <= 233 ? y + 100 : y - 100; };
  for (std::vector<Seg>* v : {&m.c4_lines, &m.c5_lines})
    for (Seg& s : *v) s.y1 = shift(s.y1), s.y2 = shift(s.y2);
  m.title_l = 324, m.title_t = 198, m.title_r = 528, m.title_b = 217;
  m.client_l = 302, m.client_t = 220, m.client_r = 572, m.client_b = 268;
  all.push_back(m);
  return all;
}

void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class WindowTest : public ::testing::TestWithParam<Window> {};

// Every pixel of a groove line has its color; where a c4 line crosses a c5
// line the later c5 line owns the pixel.
TEST_P(WindowTest, GrooveLinesHaveTheirColors) {
  const Window& w = GetParam();
  fresh_machine();
  fereastra(w.x1, w.x2, w.y1, w.y2, w.d, w.c1, w.c2, w.c3, w.c4, w.c5);
  for (const Seg& s : w.c5_lines)
    EXPECT_TRUE(all_color(std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2),
                          std::max(s.y1, s.y2), w.c5))
        << "c5 line " << s.x1 << "," << s.y1 << "-" << s.x2 << "," << s.y2;
  for (const Seg& s : w.c4_lines) {
    int wrong = 0;
    for (int y = std::min(s.y1, s.y2); y <= std::max(s.y1, s.y2); y++)
      for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); x++) {
        bool crossed = false;
        for (const Seg& t : w.c5_lines) crossed = crossed || on_seg(t, x, y);
        if ((int)getpixel(x, y) != (crossed ? w.c5 : w.c4)) wrong++;
      }
    EXPECT_EQ(wrong, 0) << "c4 line " << s.x1 << "," << s.y1 << "-" << s.x2 << "," << s.y2;
  }
}

// The title area and the client area are plain face, and the frame's
// outer bevel is light above and left, dark below and right.
TEST_P(WindowTest, FaceAreasAndOuterBevel) {
  const Window& w = GetParam();
  fresh_machine();
  fereastra(w.x1, w.x2, w.y1, w.y2, w.d, w.c1, w.c2, w.c3, w.c4, w.c5);
  EXPECT_TRUE(all_color(w.title_l, w.title_t, w.title_r, w.title_b, w.c3));
  EXPECT_TRUE(all_color(w.client_l, w.client_t, w.client_r, w.client_b, w.c3));
  // One pixel inside each bevel, halfway along it.
  int mx = (w.x1 + w.x2) / 2, my = (w.y1 + w.y2) / 2;
  EXPECT_EQ((int)getpixel(w.x1 + 1, my), w.c1);
  EXPECT_EQ((int)getpixel(mx, w.y1 + 1), w.c1);
  EXPECT_EQ((int)getpixel(w.x2 - 1, my), w.c2);
  EXPECT_EQ((int)getpixel(mx, w.y2 - 1), w.c2);
  EXPECT_EQ((int)getpixel(w.x1, my), 8);   // the bevels' dark grey border
  EXPECT_EQ((int)getpixel(w.x2, my), 8);
  // Nothing drawn outside the window.
  int inside = (w.x2 - w.x1 + 1) * (w.y2 - w.y1 + 1);
  EXPECT_EQ(count_color(0, 0, 639, 479, 0), 640 * 480 - inside + count_color(w.x1, w.y1, w.x2, w.y2, 0));
  // Colors left: drawing c5, fill c2.
  EXPECT_EQ(getcolor(), w.c5);
  EXPECT_EQ(fill_color_left(), w.c2);
}

INSTANTIATE_TEST_SUITE_P(WindowStyles, WindowTest, ::testing::ValuesIn(all_windows()),
                         [](const ::testing::TestParamInfo<Window>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

struct BarButton {
  int d;
  int l, t, r, b;              // the bar the button shows as
  int cell_l, cell_t, cell_r, cell_b;   // its cell inside the groove lines
  int grey_inside;             // face pixels left showing inside the bar
};

// The title-bar button: with d = 11 its face rows are given bottom first and
// it collapses to a 15 x 3 bar; with d = 14 it is a 21 x 9 box.
TEST(Fereastra, BarButtonSize) {
  const BarButton cases[] = {
      {11, 305, 107, 319, 109, 302, 98, 321, 117, 0},
      {14, 22, 28, 42, 36, 19, 19, 44, 44, 15 * 3},
  };
  for (const BarButton& c : cases) {
    SCOPED_TRACE("d = " + std::to_string(c.d));
    fresh_machine();
    if (c.d == 11)
      fereastra(286, 588, 82, 384, 11, 15, 8, 7, 15, 8);
    else
      fereastra(0, 639, 0, 479, 14, 15, 8, 7, 8, 15);
    int minx = 9999, maxx = -1, miny = 9999, maxy = -1;
    for (int y = c.cell_t; y <= c.cell_b; y++)
      for (int x = c.cell_l; x <= c.cell_r; x++)
        if (getpixel(x, y) != 7) {
          minx = std::min(minx, x), maxx = std::max(maxx, x);
          miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
    EXPECT_EQ(minx, c.l);
    EXPECT_EQ(maxx, c.r);
    EXPECT_EQ(miny, c.t);
    EXPECT_EQ(maxy, c.b);
    EXPECT_EQ(count_color(c.l, c.t, c.r, c.b, 7), c.grey_inside);
    // Its outline is the bevels' dark grey on all four sides.
    EXPECT_TRUE(all_color(c.l, c.t, c.r, c.t, 8));
    EXPECT_TRUE(all_color(c.l, c.b, c.r, c.b, 8));
    EXPECT_TRUE(all_color(c.l, c.t, c.l, c.b, 8));
    EXPECT_TRUE(all_color(c.r, c.t, c.r, c.b, 8));
  }
}

// A raised box: light bevels above and left, dark ones below and right,
// dark grey borders round every bevel, the face inside.
TEST(Tasta, RaisedAndSunkenBevels) {
  struct Case {
    int c1, c2, c3;
  } cases[] = {{15, 8, 7}, {8, 7, 0}, {12, 4, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.c1) + "," + std::to_string(c.c2) + "," + std::to_string(c.c3));
    fresh_machine();
    tasta(286, 289, 585, 588, 82, 85, 381, 384, c.c1, c.c2, c.c3);
    EXPECT_TRUE(all_color(290, 86, 584, 380, c.c3));   // face inside its border
    EXPECT_TRUE(all_color(287, 120, 288, 340, c.c1));  // left bevel
    EXPECT_TRUE(all_color(330, 83, 540, 84, c.c1));    // top bevel
    EXPECT_TRUE(all_color(586, 120, 587, 340, c.c2));  // right bevel
    EXPECT_TRUE(all_color(330, 382, 540, 383, c.c2));  // bottom bevel
    for (int e : {286, 289, 585, 588}) EXPECT_TRUE(all_color(e, 120, e, 340, 8)) << e;
    for (int e : {82, 85, 381, 384}) EXPECT_TRUE(all_color(330, e, 540, e, 8)) << e;
    // Nothing outside the box.
    EXPECT_EQ(count_color(0, 0, 639, 81, 0), 640 * 82);
    EXPECT_EQ(count_color(0, 82, 285, 384, 0), 286 * 303);
    EXPECT_EQ(getcolor(), 8);
    EXPECT_EQ(fill_color_left(), c.c2);
  }
}

// banda fills the same rectangle whichever corners it is given first.
TEST(Banda, FillsTheRectangleInAnyCornerOrder) {
  struct Case {
    int a, b, c, d;
  } cases[] = {{10, 20, 30, 25}, {30, 25, 10, 20}, {30, 20, 10, 25}, {10, 25, 30, 20}};
  for (const Case& c : cases) {
    fresh_machine();
    setcolor(5);
    banda(c.a, c.b, c.c, c.d, 14);
    EXPECT_TRUE(all_color(10, 20, 30, 25, 14));
    EXPECT_EQ(count_color(0, 0, 639, 479, 14), 21 * 6);
    EXPECT_EQ(getcolor(), 5);   // banda leaves the drawing color alone
    EXPECT_EQ(fill_color_left(), 14);
  }
}

TEST(Lateral, FilledWithADarkGreyBorder) {
  fresh_machine();
  lateral(100, 100, 200, 100, 200, 150, 100, 150, 13);
  EXPECT_TRUE(all_color(101, 101, 199, 149, 13));
  EXPECT_TRUE(all_color(100, 100, 200, 100, 8));
  EXPECT_TRUE(all_color(100, 150, 200, 150, 8));
  EXPECT_TRUE(all_color(100, 100, 100, 150, 8));
  EXPECT_TRUE(all_color(200, 100, 200, 150, 8));
  EXPECT_EQ(getcolor(), 8);
  EXPECT_EQ(fill_color_left(), 13);
}

// The emblem: a circle with two filled triangles that meet at (x, y - 7k);
// the wedges between them, above and below the crossing, stay open.
TEST(Blazon, CircleAndTwoTriangles) {
  fresh_machine();
  blazon(12, 1, 56, 436);
  for (auto p : std::vector<std::pair<int, int>>{{43, 436}, {69, 436}, {56, 423}, {56, 449}})
    EXPECT_EQ((int)getpixel(p.first, p.second), 12) << p.first << "," << p.second;
  EXPECT_EQ((int)getpixel(56, 429), 12);   // the crossing
  EXPECT_EQ((int)getpixel(50, 431), 12);   // inside the left triangle
  EXPECT_EQ((int)getpixel(62, 431), 12);   // inside the right triangle
  EXPECT_EQ((int)getpixel(56, 438), 0);    // below the crossing: open
  EXPECT_EQ((int)getpixel(56, 426), 0);    // above it: open
  EXPECT_EQ((int)getpixel(56, 445), 0);    // inside the circle, below the points
  // Nothing beyond the circle's box.
  EXPECT_EQ(count_color(0, 0, 639, 479, 12), count_color(43, 423, 69, 449, 12));
  EXPECT_EQ(getcolor(), 12);
  EXPECT_EQ(fill_color_left(), 12);

  fresh_machine();
  blazon(10, 2, 300, 200);   // the scale stretches every part
  EXPECT_EQ((int)getpixel(274, 200), 10);
  EXPECT_EQ((int)getpixel(300, 186), 10);
  EXPECT_EQ((int)getpixel(300, 214), 0);
}

}  // namespace
