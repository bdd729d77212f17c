// SPDX-License-Identifier: MIT
// The marks of the nine kinds of figure: where they lie, what they leave
// alone, and that every two kinds stay apart by shape alone, however the
// colors are seen: as drawn, under the three kinds of dichromacy and with
// no color at all. The pictures of that check are saved beside the test
// (marks-pictures/), to be looked at.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "state/globals.h"
#include "support.h"

namespace {

// The marks stay off in every other test: each test here turns them on
// for itself and back off however it ends.
struct MarksOn {
  MarksOn() { figure_marks = true; }
  ~MarksOn() { figure_marks = false; }
};

using Pixel = std::pair<int, int>;   // x, y relative to the head centre

void paint_screen(int c) {
  setfillstyle(1, c);
  bar(0, 0, 639, 479);
}

// The pixels a draw changed, relative to (hx, hy), with their new colors.
std::map<Pixel, int> changes(const std::vector<uint8_t>& before, int hx, int hy) {
  std::vector<uint8_t> after = screen_copy();
  std::map<Pixel, int> out;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++)
      if (before[y * SCREEN_W + x] != after[y * SCREEN_W + x]) out[{x - hx, y - hy}] = after[y * SCREEN_W + x];
  return out;
}

// What turning the marks on adds to a figure of color c drawn by draw:
// the pixels that differ from the same figure drawn with the marks off.
template <typename Draw>
std::map<Pixel, int> mark_of(int hx, int hy, Draw draw) {
  fresh_machine();
  paint_screen(7);
  draw();
  std::vector<uint8_t> plain = screen_copy();
  MarksOn on;
  paint_screen(7);
  draw();
  return changes(plain, hx, hy);
}

const int16_t kinds[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

TEST(Marks, OffUnlessTurnedOn) {
  fresh_machine();
  EXPECT_FALSE(figure_marks);
  // A new game's globals leave the player's choice alone.
  figure_marks = true;
  globals_start();
  EXPECT_TRUE(figure_marks);
  figure_marks = false;
}

// Each kind's mark lies on the forehead, in the outline's black (white on
// the black figure), clear of the eyes the clock tick blinks and of the
// outline; the same on every square and in every preview slot. The trace's
// cyan and the grey of a vanishing figure are no kind's and get none.
TEST(Marks, LieOnTheForeheadOfEveryKindWherever) {
  std::set<std::map<Pixel, int>> seen;
  for (int16_t v : kinds) {
    SCOPED_TRACE("kind " + std::to_string(v));
    const int16_t c = figure_color(v);
    std::map<Pixel, int> on_board = mark_of(305, 102, [&] { tokulet(c, 1, 1); });
    ASSERT_GE(on_board.size(), 8u);
    for (const auto& [p, color] : on_board) {
      EXPECT_GE(p.first, -2);
      EXPECT_LE(p.first, 2);
      EXPECT_GE(p.second, -9);
      EXPECT_LE(p.second, -5);
      EXPECT_EQ(color, v == 8 ? 15 : 0) << p.first << "," << p.second;
    }
    EXPECT_EQ(mark_of(33 * 9 + 272, 33 * 7 + 69, [&] { tokulet(c, 9, 7); }), on_board);
    for (int16_t slot = 1; slot <= 3; slot++)
      EXPECT_EQ(mark_of(40 * slot + 18, 370, [&] { tokulet1(c, slot); }), on_board) << slot;
    // Over the grey of a figure about to vanish, its kind's mark.
    EXPECT_EQ(mark_of(338, 135, [&] {
                tokulet(7, 2, 2);
                mark_square(v, 2, 2);
              }),
              on_board);
    seen.insert(on_board);
  }
  EXPECT_EQ(seen.size(), 9u) << "two kinds share a mark";
  for (int16_t c : {3, 7})
    EXPECT_TRUE(mark_of(305, 102, [&] { tokulet(c, 1, 1); }).empty()) << "color " << c;
  EXPECT_TRUE(mark_of(305, 102, [&] { mark_square(-1, 1, 1); }).empty());
  // A hidden preview stays hidden.
  EXPECT_TRUE(mark_of(58, 370, [&] {
                next = 0;
                tokulet1(9, 1);
              }).empty());
}

// With the marks off, the marks' own call draws nothing.
TEST(Marks, MarkSquareDrawsNothingWhileOff) {
  fresh_machine();
  paint_screen(7);
  tokulet(7, 3, 3);
  std::vector<uint8_t> before = screen_copy();
  for (int16_t v : kinds) mark_square(v, 3, 3);
  EXPECT_EQ(screen_copy(), before);
}

// ---------------------------------------------------------------------------
// Seen as colour-blind players see them.

struct Rgb {
  double r, g, b;   // 0..255, the screen's own encoding
};

double to_linear(double c) {
  c /= 255;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double to_encoded(double c) {
  c = std::min(1.0, std::max(0.0, c));
  return 255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

using Matrix = std::array<std::array<double, 3>, 3>;

// The simulations of Machado, Oliveira and Fernandes (2009) at full
// severity, on linear RGB; and the loss of all color, to luminance.
struct Sight {
  const char* name;
  Matrix m;
};
const Sight sights[] = {
    {"as_drawn", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
    {"desaturated",
     {{{0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}}}},
};

Rgb seen_as(const Sight& s, int palette_number) {
  uint32_t rgb = gfx_palette[palette_number & 15];
  double in[3] = {to_linear((rgb >> 16) & 255), to_linear((rgb >> 8) & 255), to_linear(rgb & 255)};
  double out[3];
  for (int k = 0; k < 3; k++) out[k] = s.m[k][0] * in[0] + s.m[k][1] * in[1] + s.m[k][2] * in[2];
  return {to_encoded(out[0]), to_encoded(out[1]), to_encoded(out[2])};
}

// CIE L*a*b* of an encoded colour (D65).
std::array<double, 3> lab(const Rgb& c) {
  double r = to_linear(c.r), g = to_linear(c.g), b = to_linear(c.b);
  double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Two pixels count as different only when the eye tells them apart at a
// glance: a CIE76 distance of 20, many times the least visible one, so
// that colours a dichromat barely parts count as one.
constexpr double kApart = 20;

bool apart(const Sight& s, int a, int b) {
  std::array<double, 3> p = lab(seen_as(s, a)), q = lab(seen_as(s, b));
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > kApart;
}

// A board square's face with its figure: 29 x 29 pixels from the grid
// lines' inner edge, where the figure of square (i, 0) lies.
constexpr int kFace = 29;
using Face = std::vector<uint8_t>;

Face face_of(int i) {
  Face f;
  for (int y = 88; y < 88 + kFace; y++)
    for (int x = 33 * i + 290; x < 33 * i + 290 + kFace; x++) f.push_back((uint8_t)getpixel(x, y));
  return f;
}

// The nine kinds on the first row of an empty board's grey, marks on.
std::vector<Face> nine_faces(bool marks) {
  fresh_machine();
  paint_screen(7);
  figure_marks = marks;
  for (int16_t v : kinds) tokulet(figure_color(v), v + 1, 1);
  figure_marks = false;
  std::vector<Face> faces;
  for (int16_t v : kinds) faces.push_back(face_of(v));
  return faces;
}

// The nine faces side by side, a gap of grey between them, under one sight,
// every pixel as a zoom x zoom block.
bool save_picture(const std::string& path, const std::vector<Face>& faces, const Sight& s,
                  int zoom) {
  const int gap = 4, w = (9 * kFace + 10 * gap) * zoom, h = (kFace + 2 * gap) * zoom;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  Rgb grey = seen_as(s, 7);
  for (size_t n = 0; n < rgb.size(); n += 3) rgb[n] = uint8_t(grey.r + .5), rgb[n + 1] = uint8_t(grey.g + .5), rgb[n + 2] = uint8_t(grey.b + .5);
  for (int k = 0; k < 9; k++)
    for (int y = 0; y < kFace; y++)
      for (int x = 0; x < kFace; x++) {
        Rgb c = seen_as(s, faces[k][y * kFace + x]);
        for (int dy = 0; dy < zoom; dy++)
          for (int dx = 0; dx < zoom; dx++) {
            int px = (gap + k * (kFace + gap) + x) * zoom + dx, py = (gap + y) * zoom + dy;
            uint8_t* p = &rgb[(size_t(py) * w + px) * 3];
            p[0] = uint8_t(c.r + .5), p[1] = uint8_t(c.g + .5), p[2] = uint8_t(c.b + .5);
          }
      }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The fewest pixels two kinds' faces differ in, under one sight.
struct Closest {
  int pixels;
  int a, b;
};
Closest closest_pair(const std::vector<Face>& faces, const Sight& s) {
  Closest best{1 << 30, -1, -1};
  for (int a = 0; a < 9; a++)
    for (int b = a + 1; b < 9; b++) {
      int n = 0;
      for (size_t p = 0; p < faces[a].size(); p++) n += apart(s, faces[a][p], faces[b][p]);
      if (n < best.pixels) best = {n, a, b};
    }
  return best;
}

// The smallest mark: the fewest pixels the marks change on any kind.
int smallest_mark(const std::vector<Face>& plain, const std::vector<Face>& marked) {
  int least = 1 << 30;
  for (int k = 0; k < 9; k++) {
    int n = 0;
    for (size_t p = 0; p < plain[k].size(); p++) n += plain[k][p] != marked[k][p];
    least = std::min(least, n);
  }
  return least;
}

// Every two kinds differ, however they are seen, in at least a whole mark's
// worth of pixels that the eye parts at a glance. Without the marks some
// pairs fall together: the check would catch marks that do not carry the
// difference.
TEST(Marks, ColourBlindPlayersTellEveryTwoKindsApart) {
  const std::vector<Face> plain = nine_faces(false), marked = nine_faces(true);
  const int mark = smallest_mark(plain, marked);
  ASSERT_GE(mark, 8);
  mkdir("marks-pictures", 0777);
  bool some_pair_falls_together_unmarked = false;
  for (const Sight& s : sights) {
    SCOPED_TRACE(s.name);
    Closest c = closest_pair(marked, s);
    EXPECT_GE(c.pixels, mark) << "kinds " << c.a << " and " << c.b;
    Closest unmarked = closest_pair(plain, s);
    if (unmarked.pixels < mark) some_pair_falls_together_unmarked = true;
    std::printf("%-13s closest kinds %d and %d: %d pixels apart (unmarked: %d and %d, %d); a mark is %d\n",
                s.name, c.a, c.b, c.pixels, unmarked.a, unmarked.b, unmarked.pixels, mark);
    std::string base = std::string("marks-pictures/") + s.name;
    EXPECT_TRUE(save_picture(base + ".png", marked, s, 1));
    EXPECT_TRUE(save_picture(base + "-x6.png", marked, s, 6));
    EXPECT_TRUE(save_picture(base + "-unmarked-x6.png", plain, s, 6));
  }
  EXPECT_TRUE(some_pair_falls_together_unmarked)
      << "the sights part even the unmarked figures: the check shows nothing";
}

}  // namespace
