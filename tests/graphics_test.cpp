// SPDX-License-Identifier: MIT
// The graphics layer against the pixel facts the drawing code relies on:
// text boxes, colors, bars, lines, circles, ellipses, polygons (also the
// degenerate bevels of the dialog's bar button and the emblem), saved
// rectangles, clipping and start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "support.h"

namespace {

const int kBack = 7;  // the light grey most drawings of the game sit on

void paper(int c = kBack) {
  gfx_reset();
  setfillstyle(1, c);
  bar(0, 0, SCREEN_W - 1, SCREEN_H - 1);
}

struct Box {
  int l, t, r, b;
  bool has(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
};

// The box of every pixel that differs from the background, or l > r if none.
Box changed_box(int back = kBack) {
  Box bb{SCREEN_W, SCREEN_H, -1, -1};
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++)
      if ((int)getpixel(x, y) != back) {
        bb.l = std::min(bb.l, x);
        bb.r = std::max(bb.r, x);
        bb.t = std::min(bb.t, y);
        bb.b = std::max(bb.b, y);
      }
  return bb;
}

int count_all(int c) { return count_color(0, 0, SCREEN_W - 1, SCREEN_H - 1, c); }

bool glyph_bit(unsigned char ch, int gx, int gy) { return gfx_font8x8[ch][gy] & (0x80 >> gx); }

// ---------------------------------------------------------------- text

struct TextCase {
  const char* name;
  int dir, size, horiz;
  int x, y;
  std::string text;
};

// The box a string must fill, from the placement rules.
Box text_box(const TextCase& c) {
  int n = (int)c.text.size(), s = 8 * c.size;
  if (c.dir == 1) return {c.x - s, c.y, c.x - 1, c.y + n * s - 1};
  if (c.horiz == 2) return {c.x - n * s, c.y, c.x - 1, c.y + s - 1};
  return {c.x, c.y, c.x + n * s - 1, c.y + s - 1};
}

// Whether the pixel at (px, py) of the box belongs to a set glyph pixel.
// Vertical text: the string reads upward and each glyph is turned a quarter
// anticlockwise, so a glyph's rightward direction points up the screen and
// its downward direction points right.
bool expected_set(const TextCase& c, const Box& b, int px, int py) {
  int s = 8 * c.size, n = (int)c.text.size();
  int ox = px - b.l, oy = py - b.t;
  if (c.dir == 0) {
    int i = ox / s;
    return glyph_bit((unsigned char)c.text[i], (ox % s) / c.size, oy / c.size);
  }
  int i = n - 1 - oy / s;         // last character at the top
  int cx = ox / c.size;           // cell column, 0..7 left to right
  int cy = (oy % s) / c.size;     // cell row, 0..7 top to bottom
  int gy = cx;                    // glyph down = screen right
  int gx = 7 - cy;                // glyph right = screen up
  return glyph_bit((unsigned char)c.text[i], gx, gy);
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextPlacement : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPlacement, GlyphPixelsOnlyAndExactlyInTheirBox) {
  const TextCase& c = GetParam();
  auto draw = [&](const std::string& text) {
    paper();
    setcolor(12);
    settextstyle(0, c.dir, c.size);
    settextjustify(c.horiz, 2);
    outtextxy(c.x, c.y, text.c_str());
    settextstyle(0, 0, 1);
    settextjustify(0, 2);
  };
  draw(c.text);
  Box b = text_box(c);
  int wrong = 0;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++) {
      int want = b.has(x, y) && expected_set(c, b, x, y) ? 12 : kBack;
      if ((int)getpixel(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << getpixel(x, y) << ", not "
                      << want;
    }
  EXPECT_EQ(wrong, 0);
  // A string of full blocks covers its box exactly.
  draw(std::string(c.text.size(), '\xDB'));
  Box got = changed_box();
  EXPECT_EQ(got.l, b.l);
  EXPECT_EQ(got.t, b.t);
  EXPECT_EQ(got.r, b.r);
  EXPECT_EQ(got.b, b.b);
  EXPECT_EQ(count_all(12), (b.r - b.l + 1) * (b.b - b.t + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, TextPlacement,
    ::testing::Values(TextCase{"left_size1", 0, 1, 0, 38, 100, "Date:"},
                      TextCase{"left_size2", 0, 2, 0, 240, 27, "R E D I R"},
                      TextCase{"right_size1", 0, 1, 2, 262, 114, "12345"},
                      TextCase{"right_size2", 0, 2, 2, 300, 200, "Ag"},
                      TextCase{"vertical_size2", 1, 2, 0, 230, 222, "ZANTORIX"},
                      TextCase{"vertical_size1", 1, 1, 0, 260, 256, "SOFT"},
                      TextCase{"every_code", 0, 1, 0, 0, 0,
                               [] {
                                 std::string s;
                                 for (int i = 1; i < 80; i++) s += (char)i;
                                 return s;
                               }()}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// Half blocks show which way a glyph is turned and in which order the
// characters follow: upper half 0xDF, left half 0xDD, full 0xDB.
TEST(Text, TurnAndOrderOfVerticalText) {
  struct Case {
    const char* text;
    Box lit;  // the pixels that must be set, all others stay background
  } cases[] = {
      // the glyph's top turns to the left of the cell
      {"\xDF", {88, 50, 91, 57}},
      // the glyph's left turns to the bottom of the cell
      {"\xDD", {88, 54, 95, 57}},
      // the first character at the bottom, the next above it
      {"\xDB ", {88, 58, 95, 65}},
      {" \xDB", {88, 50, 95, 57}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    paper();
    setcolor(1);
    settextstyle(0, 1, 1);
    outtextxy(96, 50, c.text);
    EXPECT_TRUE(all_color(c.lit.l, c.lit.t, c.lit.r, c.lit.b, 1));
    EXPECT_EQ(count_all(1), (c.lit.r - c.lit.l + 1) * (c.lit.b - c.lit.t + 1));
  }
  settextstyle(0, 0, 1);
}

TEST(Text, BackgroundBetweenGlyphPixelsIsKept) {
  // Text over a checkerboard: every pixel that is not part of a glyph keeps
  // its own color, whatever it was.
  gfx_reset();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++) putpixel(x, y, (x + y) % 2 ? 3 : 9);
  setcolor(14);
  settextstyle(0, 0, 2);
  outtextxy(0, 0, "Hi!?");
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++) {
      bool set = glyph_bit((unsigned char)"Hi!?"[x / 16], (x % 16) / 2, y / 2);
      ASSERT_EQ((int)getpixel(x, y), set ? 14 : ((x + y) % 2 ? 3 : 9)) << x << "," << y;
    }
  settextstyle(0, 0, 1);
}

TEST(Text, EmptyStringDrawsNothing) {
  paper();
  setcolor(0);
  outtextxy(100, 100, "");
  EXPECT_EQ(count_all(kBack), SCREEN_W * SCREEN_H);
}

// ---------------------------------------------------------------- the font

bool mirrored(unsigned char a, unsigned char b) {
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++)
      if (glyph_bit(a, x, r) != glyph_bit(b, 7 - x, r)) return false;
  return true;
}

TEST(Font, CodePageLayout) {
  // Blank and solid cells, the half blocks, the box-drawing strokes.
  for (int r = 0; r < 8; r++) {
    EXPECT_EQ(gfx_font8x8[0][r], 0) << r;
    EXPECT_EQ(gfx_font8x8[(unsigned char)' '][r], 0) << r;
    EXPECT_EQ(gfx_font8x8[0xDB][r], 0xFF) << r;
    EXPECT_EQ(gfx_font8x8[0xDF][r], r < 4 ? 0xFF : 0x00) << r;
    EXPECT_EQ(gfx_font8x8[0xDD][r], 0xF0) << r;
  }
  int full_rows = 0;
  for (int r = 0; r < 8; r++) full_rows += gfx_font8x8[0xC4][r] == 0xFF;
  EXPECT_EQ(full_rows, 1);  // the single horizontal stroke
  // Letters and digits are all distinct and drawn.
  for (int a = 33; a < 127; a++) {
    bool any = false;
    for (int r = 0; r < 8; r++) any |= gfx_font8x8[a][r] != 0;
    EXPECT_TRUE(any) << a;
    for (int b = a + 1; b < 127; b++)
      EXPECT_NE(std::memcmp(gfx_font8x8[a], gfx_font8x8[b], 8), 0) << a << " and " << b;
  }
  // The sound indicator's double note is drawn.
  bool note = false;
  for (int r = 0; r < 8; r++) note |= gfx_font8x8[14][r] != 0;
  EXPECT_TRUE(note);
}

TEST(Font, TheThreeSignsOfCodePage437) {
  // The double angle quotes are mirror images of each other.
  EXPECT_TRUE(mirrored(0xAE, 0xAF));
  // The yen sign is mirror-symmetric, unlike a slashed letter.
  EXPECT_TRUE(mirrored(0x9D, 0x9D));
  // The cent sign's vertical stroke runs through the top and bottom rows.
  EXPECT_NE(gfx_font8x8[0x9B][0], 0);
  EXPECT_EQ(gfx_font8x8[0x9B][0], gfx_font8x8[0x9B][7]);
  // A slashed o would differ from its mirror image; the cent sign is a c.
  EXPECT_FALSE(mirrored(0x9B, 0x9B));
}

// ---------------------------------------------------------------- colors

TEST(Colors, OnlyTheLowFourBitsCount) {
  struct Op {
    const char* name;
    void (*draw)(int c);
    int x, y;  // a pixel the operation sets
  } ops[] = {
      {"line", [](int c) { setcolor(c); line(10, 10, 20, 10); }, 15, 10},
      {"bar", [](int c) { setfillstyle(1, c); bar(30, 30, 40, 40); }, 35, 35},
      {"putpixel", [](int c) { putpixel(50, 50, c); }, 50, 50},
      {"ellipse fill", [](int c) { setcolor(2); setfillstyle(1, c); fillellipse(100, 100, 5, 5); }, 100, 100},
      {"ellipse edge", [](int c) { setcolor(c); setfillstyle(1, 2); fillellipse(100, 100, 5, 5); }, 105, 100},
      {"text", [](int c) { setcolor(c); outtextxy(200, 200, "\xDB"); }, 203, 203},
      {"circle", [](int c) { setcolor(c); circle(300, 300, 6); }, 306, 300},
  };
  struct { int given, drawn; } colors[] = {{16, 0}, {31, 15}, {-1, 15}, {0x1C, 12}};
  for (const Op& op : ops)
    for (auto col : colors) {
      SCOPED_TRACE(std::string(op.name) + " color " + std::to_string(col.given));
      paper();
      op.draw(col.given);
      EXPECT_EQ((int)getpixel(op.x, op.y), col.drawn);
    }
  setcolor(16);
  EXPECT_EQ(getcolor(), 0);
}

// ---------------------------------------------------------------- bars

TEST(Bar, InclusiveSolidInEitherCornerOrder) {
  struct { int x1, y1, x2, y2; } orders[] = {
      {307, 109, 317, 107}, {317, 107, 307, 109}, {307, 107, 317, 109}, {317, 109, 307, 107}};
  for (auto o : orders) {
    SCOPED_TRACE(::testing::Message() << o.x1 << "," << o.y1 << " " << o.x2 << "," << o.y2);
    paper();
    setcolor(4);  // the drawing color leaves no outline
    setfillstyle(1, 1);
    bar(o.x1, o.y1, o.x2, o.y2);
    EXPECT_TRUE(all_color(307, 107, 317, 109, 1));
    EXPECT_EQ(count_all(1), 11 * 3);
    EXPECT_EQ(count_all(4), 0);
  }
  // One pixel, one row, one column.
  paper();
  setfillstyle(1, 2);
  bar(5, 5, 5, 5);
  bar(10, 20, 30, 20);
  bar(40, 60, 40, 50);
  EXPECT_EQ(count_all(2), 1 + 21 + 11);
}

// ---------------------------------------------------------------- lines

TEST(Line, OnePixelPerStepWithBothEnds) {
  struct { int x1, y1, x2, y2; } lines[] = {
      {10, 10, 10, 10}, {10, 10, 60, 10}, {60, 12, 10, 12}, {20, 5, 20, 90},
      {20, 90, 21, 5},  {0, 0, 99, 99},   {99, 0, 0, 99},   {5, 7, 80, 20},
      {80, 20, 5, 7},   {3, 90, 9, 1},    {90, 36, 289, 83}, {289, 83, 90, 36},
  };
  for (auto l : lines) {
    SCOPED_TRACE(::testing::Message() << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << ","
                                      << l.y2 << ")");
    paper();
    setcolor(5);
    line(l.x1, l.y1, l.x2, l.y2);
    EXPECT_EQ((int)getpixel(l.x1, l.y1), 5);
    EXPECT_EQ((int)getpixel(l.x2, l.y2), 5);
    int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    bool steep = std::abs(dy) > std::abs(dx);
    int steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(count_all(5), steps + 1);
    // One pixel on every row (steep) or column, each within half a pixel of
    // the exact line.
    for (int i = 0; i <= steps; i++) {
      int major = steep ? std::min(l.y1, l.y2) + i : std::min(l.x1, l.x2) + i;
      int n = 0;
      for (int m = 0; m < 300; m++) {
        int x = steep ? m : major, y = steep ? major : m;
        if ((int)getpixel(x, y) != 5) continue;
        n++;
        double exact = steps == 0 ? (steep ? l.x1 : l.y1)
                       : steep    ? l.x1 + (double)dx * (y - l.y1) / dy
                                  : l.y1 + (double)dy * (x - l.x1) / dx;
        EXPECT_LE(std::fabs(m - exact), 0.5) << "at " << x << "," << y;
      }
      EXPECT_EQ(n, 1) << "step " << i;
    }
  }
}

TEST(Rectangle, OutlineOnly) {
  paper();
  setfillstyle(1, 3);
  setcolor(0);
  rectangle(50, 60, 150, 90);
  EXPECT_TRUE(all_color(51, 61, 149, 89, kBack));
  EXPECT_EQ(count_all(0), 2 * 101 + 2 * 29);
  for (int x = 50; x <= 150; x++) EXPECT_EQ(getpixel(x, 60) + getpixel(x, 90), 0u);
  for (int y = 60; y <= 90; y++) EXPECT_EQ(getpixel(50, y) + getpixel(150, y), 0u);
}

// ---------------------------------------------------------------- circles

TEST(Circle, RoundClosedOutline) {
  for (int r : {0, 1, 2, 5, 13, 26, 100}) {
    SCOPED_TRACE("radius " + std::to_string(r));
    const int cx = 320, cy = 240;
    paper();
    setcolor(12);
    circle(cx, cy, r);
    if (r == 0) {
      EXPECT_EQ(count_all(12), 1);
      EXPECT_EQ((int)getpixel(cx, cy), 12);
      continue;
    }
    EXPECT_EQ((int)getpixel(cx, cy), kBack);
    for (auto p : {std::make_pair(r, 0), std::make_pair(-r, 0), std::make_pair(0, r),
                   std::make_pair(0, -r)})
      EXPECT_EQ((int)getpixel(cx + p.first, cy + p.second), 12);
    Box bb = changed_box();
    EXPECT_EQ(bb.l, cx - r);
    EXPECT_EQ(bb.r, cx + r);
    EXPECT_EQ(bb.t, cy - r);
    EXPECT_EQ(bb.b, cy + r);
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        if ((int)getpixel(x, y) != 12) continue;
        int dx = x - cx, dy = y - cy;
        // round: close to the radius, and the same under the eight mirrorings
        EXPECT_LT(std::fabs(std::hypot(dx, dy) - r), 0.75) << dx << "," << dy;
        for (auto m : {std::make_pair(-dx, dy), std::make_pair(dx, -dy), std::make_pair(dy, dx),
                       std::make_pair(-dy, -dx)})
          EXPECT_EQ((int)getpixel(cx + m.first, cy + m.second), 12);
        // closed: every pixel has at least two lit neighbours
        int nb = 0;
        for (int v = -1; v <= 1; v++)
          for (int u = -1; u <= 1; u++)
            if ((u || v) && (int)getpixel(x + u, y + v) == 12) nb++;
        EXPECT_GE(nb, 2) << dx << "," << dy;
      }
  }
  // The emblem's polygon corners lie on its circle.
  paper();
  setcolor(12);
  circle(56, 436, 13);
  for (auto p : {std::make_pair(-5, -12), std::make_pair(12, 5), std::make_pair(5, -12),
                 std::make_pair(-12, 5)})
    EXPECT_EQ((int)getpixel(56 + p.first, 436 + p.second), 12);
}

// ---------------------------------------------------------------- ellipses

TEST(FillEllipse, FilledThenOutlined) {
  struct { int rx, ry; } radii[] = {{0, 0}, {2, 2}, {4, 4}, {7, 5}, {12, 11}, {40, 37}, {16, 13}, {5, 0}, {0, 3}};
  for (auto e : radii) {
    SCOPED_TRACE(::testing::Message() << "radii " << e.rx << "," << e.ry);
    const int cx = 200, cy = 150;
    paper();
    setcolor(0);
    setfillstyle(1, 6);
    fillellipse(cx, cy, e.rx, e.ry);
    // The extremes are outline and exactly rx across, ry down.
    Box bb = changed_box();
    EXPECT_EQ(bb.l, cx - e.rx);
    EXPECT_EQ(bb.r, cx + e.rx);
    EXPECT_EQ(bb.t, cy - e.ry);
    EXPECT_EQ(bb.b, cy + e.ry);
    EXPECT_EQ((int)getpixel(cx - e.rx, cy), 0);
    EXPECT_EQ((int)getpixel(cx + e.rx, cy), 0);
    EXPECT_EQ((int)getpixel(cx, cy - e.ry), 0);
    EXPECT_EQ((int)getpixel(cx, cy + e.ry), 0);
    if (e.rx >= 2 && e.ry >= 2) {
      EXPECT_EQ((int)getpixel(cx, cy), 6);
    }
    // The fill is enclosed: every fill pixel's four neighbours are fill or
    // outline. The shape is mirror-symmetric and has no holes in its rows.
    for (int y = bb.t; y <= bb.b; y++) {
      int first = -1, last = -1;
      for (int x = bb.l; x <= bb.r; x++) {
        int c = (int)getpixel(x, y);
        EXPECT_EQ(c, (int)getpixel(2 * cx - x, y));
        EXPECT_EQ(c, (int)getpixel(x, 2 * cy - y));
        if (c == kBack) continue;
        if (first < 0) first = x;
        last = x;
        if (c == 6) {
          for (auto d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1),
                         std::make_pair(0, -1)})
            EXPECT_NE((int)getpixel(x + d.first, y + d.second), kBack) << x << "," << y;
        }
      }
      ASSERT_GE(first, 0);
      EXPECT_EQ(count_color(first, y, last, y, kBack), 0) << "row " << y;
      EXPECT_EQ((int)getpixel(first, y), 0);
      EXPECT_EQ((int)getpixel(last, y), 0);
    }
    // Pixels well inside the exact ellipse are fill.
    for (int y = cy - e.ry; y <= cy + e.ry; y++)
      for (int x = cx - e.rx; x <= cx + e.rx; x++) {
        if (e.rx < 2 || e.ry < 2) break;
        double u = (x - cx) / (e.rx - 1.0), v = (y - cy) / (e.ry - 1.0);
        if (u * u + v * v < 0.8) {
          EXPECT_EQ((int)getpixel(x, y), 6) << x << "," << y;
        }
      }
  }
}

// ---------------------------------------------------------------- polygons

// The border a polygon must leave: its edges drawn as lines.
std::vector<uint8_t> border_of(const std::vector<int>& pts, bool closed, int color) {
  std::vector<uint8_t> before = screen_copy();
  setcolor(color);
  int n = (int)pts.size() / 2;
  for (int i = 0; i + 1 < n; i++) line(pts[2 * i], pts[2 * i + 1], pts[2 * i + 2], pts[2 * i + 3]);
  if (closed && n > 1) line(pts[2 * n - 2], pts[2 * n - 1], pts[0], pts[1]);
  if (n == 1) line(pts[0], pts[1], pts[0], pts[1]);  // a polygon of one point is that point
  std::vector<uint8_t> after = screen_copy();
  std::memcpy(const_cast<uint8_t*>(gfx_framebuffer()), before.data(), before.size());
  return after;
}

struct PolyCase {
  const char* name;
  std::vector<int> pts;
};

void PrintTo(const PolyCase& c, std::ostream* os) { *os << c.name; }

class OddPolygons : public ::testing::TestWithParam<PolyCase> {};

TEST_P(OddPolygons, KeepTheirBorderAndStayInside) {
  const PolyCase& c = GetParam();
  int n = (int)c.pts.size() / 2;
  Box hull{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (int i = 0; i < n; i++) {
    hull.l = std::min(hull.l, c.pts[2 * i]);
    hull.r = std::max(hull.r, c.pts[2 * i]);
    hull.t = std::min(hull.t, c.pts[2 * i + 1]);
    hull.b = std::max(hull.b, c.pts[2 * i + 1]);
  }
  for (bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "fillpoly" : "drawpoly");
    paper();
    std::vector<uint8_t> border = border_of(c.pts, fill, 8);
    setcolor(8);
    setfillstyle(1, 15);
    if (fill)
      fillpoly(n, c.pts.data());
    else
      drawpoly(n, c.pts.data());
    std::vector<uint8_t> got = screen_copy();
    for (int y = 0; y < SCREEN_H; y++)
      for (int x = 0; x < SCREEN_W; x++) {
        uint8_t g = got[y * SCREEN_W + x], b = border[y * SCREEN_W + x];
        if (b == 8) {
          ASSERT_EQ(g, 8) << "border pixel " << x << "," << y;
        }
        if (!hull.has(x, y)) {
          ASSERT_EQ(g, kBack) << "outside " << x << "," << y;
        }
        if (!fill) {
          ASSERT_EQ(g, b) << x << "," << y;
        }
      }
  }
}

// The four bevels of the dialog's bar button, whose outer and face rows
// coincide, and other shapes without area or crossing themselves.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OddPolygons,
    ::testing::Values(
        PolyCase{"bar_button_left", {305, 107, 307, 109, 307, 107, 305, 109, 305, 107}},
        PolyCase{"bar_button_top", {305, 107, 319, 107, 317, 109, 307, 109, 305, 107}},
        PolyCase{"bar_button_right", {319, 107, 319, 109, 317, 107, 317, 109, 319, 107}},
        PolyCase{"bar_button_bottom", {305, 109, 307, 107, 317, 107, 319, 109, 305, 109}},
        PolyCase{"one_point", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50}},
        PolyCase{"collinear", {10, 10, 40, 10, 25, 10, 60, 10, 10, 10}},
        PolyCase{"collinear_slanted", {10, 10, 40, 25, 20, 15, 60, 35, 10, 10}},
        PolyCase{"repeated_points", {100, 100, 100, 100, 140, 100, 140, 130, 100, 100}},
        PolyCase{"bow_tie", {200, 200, 260, 260, 260, 200, 200, 260, 200, 200}},
        PolyCase{"emblem", {51, 424, 68, 441, 61, 424, 44, 441, 51, 424}},
        PolyCase{"open_triangle", {300, 300, 340, 300, 320, 330}},
        PolyCase{"single", {70, 70}},
        PolyCase{"two_points", {70, 70, 90, 95}},
        PolyCase{"star_of_many_corners",
                 [] {
                   // 61 corners jumping around a circle: crossings everywhere
                   std::vector<int> p;
                   for (int i = 0; i <= 60; i++) {
                     double a = i * 2 * 3.14159265358979 * 23 / 60;
                     p.push_back(400 + (int)std::lround(70 * std::cos(a)));
                     p.push_back(300 + (int)std::lround(70 * std::sin(a)));
                   }
                   return p;
                 }()}),
    [](const ::testing::TestParamInfo<PolyCase>& i) { return std::string(i.param.name); });

// Signed distance of (px, py) from the nearest edge of a convex polygon,
// positive inside, whichever way round its corners go.
double convex_depth(const std::vector<double>& xy, double px, double py) {
  int n = (int)xy.size() / 2;
  double area = 0;
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
  }
  double d = 1e18;
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    double ex = xy[2 * j] - xy[2 * i], ey = xy[2 * j + 1] - xy[2 * i + 1];
    double len = std::hypot(ex, ey);
    if (len == 0) continue;
    double cr = (ex * (py - xy[2 * i + 1]) - ey * (px - xy[2 * i])) * (area > 0 ? 1 : -1);
    d = std::min(d, cr / len);
  }
  return d;
}

TEST(Polygon, ConvexShapesAreFilledInside) {
  struct Case {
    const char* name;
    std::vector<int> pts;
  } cases[] = {
      {"quad", {100, 100, 200, 110, 190, 180, 90, 170, 100, 100}},
      {"quad backwards", {100, 100, 90, 170, 190, 180, 200, 110, 100, 100}},
      {"triangle", {300, 50, 420, 200, 260, 190, 300, 50}},
      {"sliver", {10, 300, 600, 310, 10, 306, 10, 300}},
      {"rectangle", {400, 300, 500, 300, 500, 340, 400, 340, 400, 300}},
      {"pentagon, not closed", {50, 400, 90, 380, 130, 400, 115, 450, 65, 450}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper();
    setcolor(8);
    setfillstyle(1, 1);
    int n = (int)c.pts.size() / 2;
    fillpoly(n, c.pts.data());
    std::vector<double> xy(c.pts.begin(), c.pts.end());
    int inside = 0;
    for (int y = 0; y < SCREEN_H; y++)
      for (int x = 0; x < SCREEN_W; x++) {
        double d = convex_depth(xy, x, y);
        int got = (int)getpixel(x, y);
        if (d > 1.0) {
          inside++;
          ASSERT_EQ(got, 1) << x << "," << y;
        }
        // no gap between the fill and its border
        if (d > 0.01) {
          ASSERT_NE(got, kBack) << x << "," << y;
        }
        if (d < -1.0) {
          ASSERT_EQ(got, kBack) << x << "," << y;
        }
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(count_all(kBack) + count_all(1) + count_all(8), SCREEN_W * SCREEN_H);
  }
}

TEST(Polygon, BarButtonShowsAsABar) {
  // The bevelled look of a key, face and four bevels, with the face rows
  // given bottom first: the whole 15 x 3 bar is drawn, nothing around it.
  paper(0);
  const int x1 = 305, x2 = 307, x3 = 317, x4 = 319, y1 = 107, y2 = 109, y3 = 107, y4 = 109;
  setfillstyle(1, 7);
  bar(x2, y2, x3, y3);
  int bevels[4][10] = {{x1, y1, x2, y2, x2, y3, x1, y4, x1, y1},
                       {x1, y1, x4, y1, x3, y2, x2, y2, x1, y1},
                       {x4, y1, x4, y4, x3, y3, x3, y2, x4, y1},
                       {x1, y4, x2, y3, x3, y3, x4, y4, x1, y4}};
  int fills[4] = {15, 15, 8, 8};
  for (int i = 0; i < 4; i++) {
    setcolor(8);
    drawpoly(5, bevels[i]);
    setfillstyle(1, fills[i]);
    fillpoly(5, bevels[i]);
  }
  EXPECT_EQ(count_color(305, 107, 319, 109, 0), 0);
  EXPECT_EQ(count_all(0), SCREEN_W * SCREEN_H - 15 * 3);
}

// The emblem's polygon crosses itself at (x, y - 7k): two triangles, both
// filled, with the notch between them and the circle's centre left empty.
TEST(Polygon, EmblemIsTwoFilledTriangles) {
  for (int k : {1, 2, 4}) {
    SCOPED_TRACE("scale " + std::to_string(k));
    const int x = 320, y = 240;
    paper();
    setcolor(12);
    setfillstyle(1, 10);
    int p[] = {x - 5 * k, y - 12 * k, x + 12 * k, y + 5 * k, x + 5 * k, y - 12 * k,
               x - 12 * k, y + 5 * k, x - 5 * k, y - 12 * k};
    fillpoly(5, p);
    std::vector<double> tris[2] = {
        {x - 5.0 * k, y - 12.0 * k, (double)x, y - 7.0 * k, x - 12.0 * k, y + 5.0 * k},
        {(double)x, y - 7.0 * k, x + 12.0 * k, y + 5.0 * k, x + 5.0 * k, y - 12.0 * k}};
    int inside = 0;
    for (int py = y - 13 * k; py <= y + 6 * k; py++)
      for (int px = x - 13 * k; px <= x + 13 * k; px++) {
        double d = std::max(convex_depth(tris[0], px, py), convex_depth(tris[1], px, py));
        int c = (int)getpixel(px, py);
        if (d > 1.0) {
          EXPECT_EQ(c, 10) << px << "," << py;
          inside++;
        }
        if (d < -1.0) {
          EXPECT_EQ(c, kBack) << px << "," << py;
        }
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ((int)getpixel(x, y), kBack);
    EXPECT_EQ((int)getpixel(x, y - 10 * k), kBack);
    EXPECT_EQ((int)getpixel(x, y - 7 * k), 12);  // the crossing is on the border
  }
}

// ---------------------------------------------------------------- saved rectangles

TEST(Image, RestoresARectangleUnchanged) {
  struct { int l, t, r, b; } rects[] = {
      {286, 82, 588, 384},  {10, 20, 10, 20},   {-30, -20, 40, 50},  {600, 450, 700, 520},
      {0, 0, 639, 479},     {588, 384, 286, 82}, {-100, 100, -1, 200}};
  for (auto rc : rects) {
    SCOPED_TRACE(::testing::Message() << rc.l << "," << rc.t << " " << rc.r << "," << rc.b);
    gfx_reset();
    for (int y = 0; y < SCREEN_H; y++)
      for (int x = 0; x < SCREEN_W; x++) putpixel(x, y, (x * 7 + y * 3) % 16);
    std::vector<uint8_t> before = screen_copy();
    unsigned sz = imagesize(rc.l, rc.t, rc.r, rc.b);
    unsigned w = std::abs(rc.r - rc.l) + 1, h = std::abs(rc.b - rc.t) + 1;
    ASSERT_GE(sz, w * h);
    // exactly the advertised size, so a sanitizer sees any overrun
    std::vector<uint8_t> buf(sz);
    getimage(rc.l, rc.t, rc.r, rc.b, buf.data());
    setfillstyle(1, 5);
    bar(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    int l = std::min(rc.l, rc.r), t = std::min(rc.t, rc.b);
    putimage(l, t, buf.data(), 0);
    int bad = 0;
    for (int y = 0; y < SCREEN_H; y++)
      for (int x = 0; x < SCREEN_W; x++) {
        bool in = x >= l && x < l + (int)w && y >= t && y < t + (int)h;
        int want = in ? before[y * SCREEN_W + x] : 5;
        if ((int)getpixel(x, y) != want) bad++;
      }
    EXPECT_EQ(bad, 0);
  }
}

TEST(Image, TooLargeToCountIsNotSaved) {
  // imagesize cannot count it, so it says 0, and getimage writes nothing.
  EXPECT_EQ(imagesize(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0u);
  EXPECT_EQ(imagesize(0, 0, 70000, 70000), 0u);
  uint8_t guard[16];
  std::memset(guard, 0xAB, sizeof guard);
  getimage(0, 0, 70000, 70000, guard);
  for (uint8_t g : guard) EXPECT_EQ(g, 0xAB);
  // The largest rectangle the game saves is far below the limit.
  EXPECT_GE(imagesize(0, 0, SCREEN_W - 1, SCREEN_H - 1), (unsigned)(SCREEN_W * SCREEN_H));
}

TEST(Image, PutPartlyOffTheScreen) {
  gfx_reset();
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) putpixel(x, y, 1 + (x + 2 * y) % 15);
  std::vector<uint8_t> buf(imagesize(0, 0, 19, 19));
  getimage(0, 0, 19, 19, buf.data());
  struct { int l, t; } places[] = {{-5, -7}, {630, 470}, {-19, 100}, {300, 479}, {-20, -20}, {640, 0}};
  for (auto p : places) {
    SCOPED_TRACE(::testing::Message() << p.l << "," << p.t);
    gfx_reset();
    putimage(p.l, p.t, buf.data(), 0);
    int lit = 0;
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 20; x++) {
        int sx = p.l + x, sy = p.t + y;
        if (sx < 0 || sy < 0 || sx >= SCREEN_W || sy >= SCREEN_H) continue;
        EXPECT_EQ((int)getpixel(sx, sy), 1 + (x + 2 * y) % 15);
        lit++;
      }
    EXPECT_EQ(count_all(0), SCREEN_W * SCREEN_H - lit);
  }
}

// ---------------------------------------------------------------- clipping

TEST(Clipping, FarOffCoordinatesAreClippedNotWritten) {
  const int big = 2000000000;
  struct Case {
    const char* name;
    void (*draw)();
    int lit;  // pixels of color 9 expected, -1 for "at least one"
  } cases[] = {
      {"bar over all", [] { bar(-big, -big, big, big); }, SCREEN_W * SCREEN_H},
      {"bar off left", [] { bar(-50, 10, -1, 20); }, 0},
      {"row line", [] { line(-big, 240, big, 240); }, SCREEN_W},
      {"column line", [] { line(320, big, 320, -big); }, SCREEN_H},
      {"slanted line", [] { line(-big, -big, big, big); }, -1},
      {"line off screen", [] { line(-10, -10, -100, 500); }, 0},
      {"huge circle", [] { circle(320, 240 + 1000000000, 1000000000); }, -1},
      {"circle around screen", [] { circle(320, 240, big); }, 0},
      {"huge ellipse", [] { fillellipse(320, 240, big, big); }, SCREEN_W * SCREEN_H},
      {"ellipse at edge", [] { fillellipse(0, 0, 30, 30); }, -1},
      {"huge triangle", [] { int p[] = {-big, -big, big, -big, 0, big, -big, -big}; fillpoly(4, p); }, SCREEN_W * SCREEN_H},
      {"text off left", [] { settextstyle(0, 0, 2); outtextxy(-20, 5, "\xDB\xDB\xDB"); settextstyle(0, 0, 1); }, 28 * 16},
      {"vertical text off top", [] { settextstyle(0, 1, 1); outtextxy(8, -12, "\xDB\xDB"); settextstyle(0, 0, 1); }, 8 * 4},
      {"text off right", [] { outtextxy(636, 476, "\xDB\xDB"); }, 16},
      {"pixels off", [] { putpixel(-1, 0, 9); putpixel(640, 0, 9); putpixel(0, 480, 9); putpixel(0, -1, 9); }, 0},
      {"rectangle around", [] { rectangle(-1, -1, 640, 480); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper(0);
    setcolor(9);
    setfillstyle(1, 9);
    c.draw();
    int n = count_all(9);
    if (c.lit < 0)
      EXPECT_GT(n, 0);
    else
      EXPECT_EQ(n, c.lit);
  }
  EXPECT_EQ(getpixel(-1, 0), 0u);
  EXPECT_EQ(getpixel(0, SCREEN_H), 0u);
  EXPECT_EQ(getpixel(INT32_MIN, INT32_MAX), 0u);
}

// ---------------------------------------------------------------- start-up

struct FakeScreen : Backend {
  bool ok = true;
  const char* reason = "the display refused";
  int opened = 0, closed = 0;
  bool open_screen(const char** err) override {
    opened++;
    if (!ok) *err = reason;
    return ok;
  }
  void close_screen() override { closed++; }
  uint64_t now_us() override { return 0; }
  void wait_until_us(uint64_t) override {}
  void poll(PollKind) override {}
  int64_t wall_ms() override { return 0; }
  void speaker(int) override {}
  bool has_mouse() override { return true; }
  int console_getch() override { return -1; }
};

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override { saved = platform_backend(); }
  void TearDown() override { platform_use(saved); }
  Backend* saved = nullptr;
};

TEST_F(StartUp, OpensClearsAndResetsTheStyles) {
  FakeScreen fake;
  platform_use(&fake);
  EXPECT_GE(registerbgidriver(egavga_driver), 0);
  paper(4);
  setcolor(3);
  setfillstyle(1, 2);
  settextstyle(0, 1, 2);
  settextjustify(2, 2);
  graphresult();
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(graphresult(), 0);
  EXPECT_EQ(count_all(0), SCREEN_W * SCREEN_H);
  EXPECT_EQ(getcolor(), 15);
  bar(10, 10, 10, 10);
  EXPECT_EQ((int)getpixel(10, 10), 15);  // solid white fill
  outtextxy(100, 100, "\xDB");           // horizontal, size 1, left/top
  Box b = changed_box(0);
  EXPECT_EQ(b.l, 10);
  EXPECT_EQ(b.t, 10);
  EXPECT_EQ(b.r, 107);
  EXPECT_EQ(b.b, 107);
  EXPECT_EQ(count_all(15), 1 + 64);
  closegraph();
  EXPECT_EQ(fake.closed, 1);
}

TEST_F(StartUp, FailuresCarryTheirReason) {
  struct Case {
    const char* name;
    bool installed;
    const char* reason;
    const char* must_contain;
  } cases[] = {
      {"refused", true, "no video device found", "no video device found"},
      {"refused without reason", true, nullptr, "window"},
      {"no backend", false, nullptr, "window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScreen fake;
    fake.ok = false;
    fake.reason = c.reason;
    platform_use(c.installed ? &fake : nullptr);
    int gd = 0, gm = 0;
    initgraph(&gd, &gm, "");
    int code = graphresult();
    EXPECT_LT(code, 0);
    EXPECT_EQ(graphresult(), 0);  // reading the result clears it
    const char* msg = grapherrormsg(code);
    ASSERT_NE(msg, nullptr);
    EXPECT_NE(std::string(msg).find(c.must_contain), std::string::npos) << msg;
    EXPECT_NE(std::string(msg), grapherrormsg(0));
    closegraph();  // harmless after a failed start
  }
  // A later success reports success again.
  FakeScreen fine;
  platform_use(&fine);
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), 0);
}

TEST(Dirty, SetByDrawingClearedByTaking) {
  gfx_reset();
  gfx_take_dirty();
  EXPECT_FALSE(gfx_take_dirty());
  struct { const char* name; void (*draw)(); } ops[] = {
      {"putpixel", [] { putpixel(1, 1, 3); }},
      {"bar", [] { bar(1, 1, 2, 2); }},
      {"line", [] { line(0, 0, 5, 5); }},
      {"text", [] { outtextxy(0, 0, "x"); }},
      {"ellipse", [] { fillellipse(9, 9, 3, 3); }},
      {"polygon", [] { int p[] = {0, 0, 5, 0, 0, 5}; fillpoly(3, p); }},
      {"image", [] { static uint8_t b[64]; getimage(0, 0, 3, 3, b); putimage(4, 4, b, 0); }},
      {"reset", [] { gfx_reset(); }},
  };
  for (auto& op : ops) {
    SCOPED_TRACE(op.name);
    op.draw();
    EXPECT_TRUE(gfx_take_dirty());
    EXPECT_FALSE(gfx_take_dirty());
  }
  // Reading draws nothing.
  getpixel(3, 3);
  EXPECT_FALSE(gfx_take_dirty());
}

}  // namespace
