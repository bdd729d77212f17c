// SPDX-License-Identifier: MIT
// The main screen as built at start, the grid, the board redraw and the
// game-over message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "draw/figures.h"
#include "game/gameover.h"
#include "game/newgame.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "ui/screen.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

struct Rect {
  int l, t, r, b;
};

// The pixels a text leaves in light red when drawn alone on a black
// screen: the letters the stripes are to cut.
std::vector<bool> text_mask(int x, int y, int direction, const char* s) {
  fresh_machine();
  setcolor(12);
  settextstyle(0, direction, 2);
  outtextxy(x, y, s);
  settextstyle(0, 0, 1);
  std::vector<bool> m(SCREEN_W * SCREEN_H);
  for (int py = 0; py < SCREEN_H; py++)
    for (int px = 0; px < SCREEN_W; px++) m[py * SCREEN_W + px] = getpixel(px, py) == 12;
  return m;
}

Rect mask_box(const std::vector<bool>& m) {
  Rect k{9999, 9999, -1, -1};
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++)
      if (m[y * SCREEN_W + x]) {
        k.l = std::min(k.l, x), k.r = std::max(k.r, x);
        k.t = std::min(k.t, y), k.b = std::max(k.b, y);
      }
  return k;
}

bool inside(const Rect& in, const Rect& out) {
  return in.l >= out.l && in.r <= out.r && in.t >= out.t && in.b <= out.b;
}

// The start screen of a run started at `start`, with the sound log of its
// building.
void build_screen(const char* start = nullptr) {
  fresh_machine(start);
  ecran();
}

TEST(Ecran, TitleStripedOnlyWhereItIsLightRed) {
  std::vector<bool> m = text_mask(240, 27, 0, "R E D I R");
  const Rect title{240, 27, 383, 42};
  ASSERT_TRUE(inside(mask_box(m), title));
  build_screen();
  int wrong = 0, grey_gaps = 0;
  for (int y = title.t; y <= title.b; y++)
    for (int x = title.l; x <= title.r; x++) {
      int want = m[y * SCREEN_W + x] ? (y % 2 ? 0 : 12) : 7;
      if ((int)getpixel(x, y) != want) wrong++;
      grey_gaps += want == 7 && y % 2;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(grey_gaps, 0);   // light grey between the letters, on the striped rows too
  // The title sits in the whole-screen window's title area, which keeps its
  // face around it.
  EXPECT_TRUE(inside(title, Rect{47, 19, 564, 44}));
  EXPECT_EQ(count_color(47, 19, 564, 44, 12) + count_color(47, 19, 564, 44, 0),
            count_color(title.l, title.t, title.r, title.b, 12) +
                count_color(title.l, title.t, title.r, title.b, 0));
}

TEST(Ecran, VerticalTextsLoseTheirEvenColumns) {
  struct Text {
    int x, y;
    const char* s;
    Rect box;
  } texts[] = {{230, 222, "ZANTORIX", {214, 222, 229, 349}}, {260, 256, "SOFT", {244, 256, 259, 319}}};
  std::vector<std::vector<bool>> masks;
  for (const Text& t : texts) {
    masks.push_back(text_mask(t.x, t.y, 1, t.s));
    ASSERT_TRUE(inside(mask_box(masks.back()), t.box)) << t.s;
  }
  build_screen();
  int lit = 0;
  for (size_t n = 0; n < 2; n++) {
    const Rect& k = texts[n].box;
    int wrong = 0;
    for (int y = k.t; y <= k.b; y++)
      for (int x = k.l; x <= k.r; x++) {
        // The play panel's black face around the letters stays black.
        int want = masks[n][y * SCREEN_W + x] ? (x % 2 ? 12 : 0) : 0;
        if ((int)getpixel(x, y) != want) wrong++;
        lit += want == 12;
      }
    EXPECT_EQ(wrong, 0) << texts[n].s;
  }
  EXPECT_GT(lit, 100);
  // Between the score panel and the board frame nothing else is light red.
  EXPECT_EQ(count_color(183, 194, 285, 405, 12), lit);
  EXPECT_TRUE(all_color(184, 194, 212, 404, 0));   // play panel face left of the texts
}

struct DateCase {
  const char* start;
  const char* text;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.text; }

class EcranDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(EcranDate, DateReadsDayMonthYear) {
  build_screen(GetParam().start);
  EXPECT_TRUE(text_at(88, 100, GetParam().text, 0, 7));
  EXPECT_EQ(count_color(85, 95, 154, 112, 0), count_color(88, 100, 151, 107, 0));
}

INSTANTIATE_TEST_SUITE_P(Dates, EcranDate,
                         ::testing::Values(DateCase{"1995-03-07 12:00:00", "07-03-95"},
                                           DateCase{"2000-12-31 23:59:59", "31-12-00"},
                                           DateCase{"2009-10-01 08:00:00", "01-10-09"},
                                           DateCase{"1999-11-29 00:00:00", "29-11-99"}));

// The left panel: labels, and the one-pixel edges of its boxes, white then
// black, so the corners where the two meet are black.
TEST(Ecran, LeftPanelLabelsAndEdges) {
  build_screen();
  struct Label {
    int x, y;
    const char* s;
  } labels[] = {{38, 100, "Date:"}, {38, 132, "Time:"}, {38, 164, "Cron:"},
                {57, 340, "Next Colors"}, {214, 94, "Score"}};
  for (const Label& l : labels) EXPECT_TRUE(text_at(l.x, l.y, l.s, 0, 7)) << l.s;

  struct Box {
    const char* name;
    Rect k;
    bool raised;
  } boxes[] = {
      {"date panel", {33, 85, 163, 185}, true},     {"next panel", {33, 330, 163, 390}, true},
      {"score field", {206, 110, 262, 126}, false}, {"sound", {33, 306, 49, 322}, false},
      {"date field", {84, 94, 155, 113}, false},    {"time field", {84, 126, 155, 145}, false},
      {"cron field", {84, 158, 155, 177}, false},   {"preview 1", {42, 354, 74, 384}, false},
      {"preview 2", {82, 354, 114, 384}, false},    {"preview 3", {122, 354, 154, 384}, false},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    const Rect& k = b.k;
    int lit = b.raised ? 15 : 0, shade = b.raised ? 0 : 15;
    EXPECT_TRUE(all_color(k.l, k.t, k.r - 1, k.t, lit));       // top
    EXPECT_TRUE(all_color(k.l, k.t, k.l, k.b - 1, lit));       // left
    EXPECT_TRUE(all_color(k.l + 1, k.b, k.r, k.b, shade));     // bottom
    EXPECT_TRUE(all_color(k.r, k.t + 1, k.r, k.b, shade));     // right
    EXPECT_EQ((int)getpixel(k.r, k.t), 0);
    EXPECT_EQ((int)getpixel(k.l, k.b), 0);
  }
  // The time field is empty until the clock's first tick.
  EXPECT_TRUE(all_color(85, 127, 154, 144, 7));
}

// What the rest of the screen map holds right after the start.
TEST(Ecran, ScreenMapRegions) {
  build_screen();
  // The play panel: dark grey and light grey bevel, black face.
  EXPECT_EQ((int)getpixel(181, 200), 8);
  EXPECT_EQ((int)getpixel(400, 60), 8);
  EXPECT_EQ((int)getpixel(610, 200), 7);
  EXPECT_EQ((int)getpixel(400, 407), 7);
  EXPECT_TRUE(all_color(184, 63, 192, 404, 0));
  EXPECT_TRUE(all_color(589, 63, 607, 404, 0));
  EXPECT_TRUE(all_color(184, 63, 607, 81, 0));
  EXPECT_TRUE(all_color(184, 385, 607, 404, 0));
  // The score panel, raised, and the score "0" in its field.
  EXPECT_EQ((int)getpixel(194, 140), 15);
  EXPECT_EQ((int)getpixel(274, 140), 8);
  EXPECT_TRUE(text_at(242, 114, "0", 0, 7));
  EXPECT_TRUE(text_at(88, 164, "00:00:00", 0, 7));
  // The buttons, raised, each with its light red letter.
  struct Button {
    int tx, ty;
    const char* word;
  } buttons[] = {{111, 432, "Help"}, {198, 432, "About"}, {287, 432, "Sound"}, {380, 432, "Next"},
                 {458, 432, "Restart"}, {558, 432, "Quit"}, {210, 165, "Top 10"}};
  for (const Button& b : buttons) {
    EXPECT_TRUE(text_at(b.tx + 8, b.ty, b.word + 1, 0)) << b.word;
    char first[2] = {b.word[0], 0};
    EXPECT_TRUE(text_at(b.tx, b.ty, first, 12)) << b.word;
  }
  EXPECT_EQ((int)getpixel(93, 424), 15);
  EXPECT_EQ((int)getpixel(610, 448), 0);
  // The emblem.
  EXPECT_EQ((int)getpixel(56, 429), 12);
  EXPECT_EQ((int)getpixel(43, 436), 12);
  EXPECT_EQ((int)getpixel(56, 438), 7);
  // The large figure, black-outlined (cron left the color at 0), no pupils.
  EXPECT_EQ((int)getpixel(58, 270), 0);
  EXPECT_EQ((int)getpixel(98, 307), 0);
  EXPECT_TRUE(all_color(75, 262, 81, 268, 15));
  EXPECT_EQ((int)getpixel(99, 250), 6);
  EXPECT_EQ((int)getpixel(98, 250), 0);
  // Sound on, with its note; the preview holds the three next figures.
  EXPECT_EQ(sunet, 1);
  EXPECT_TRUE(text_at(37, 310, "\x0e", 0, 7));
  for (int n = 1; n <= 3; n++)
    EXPECT_EQ((int)getpixel(40 * n + 26, 369), figure_color(tab[n - 1]) & 15) << n;
  // The first game: five figures, drawn where the board says.
  int figures = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] != -1) {
        figures++;
        EXPECT_EQ((int)getpixel(33 * i + 313, 33 * j + 101), figure_color(tabela[i][j]));
      } else {
        EXPECT_TRUE(all_color(33 * i + 290, 33 * j + 87, 33 * i + 320, 33 * j + 117, 7));
      }
  EXPECT_EQ(figures, 5);
  EXPECT_EQ(scor, 0);
}

// After the screen is built the standing text style is back: 8 x 8,
// horizontal, left and top.
TEST(Ecran, LeavesTheStandingTextStyle) {
  build_screen();
  setcolor(14);
  outtextxy(300, 460, "Wg");
  EXPECT_TRUE(text_at(300, 460, "Wg", 14));
  EXPECT_EQ(count_color(280, 452, 340, 479, 14), count_color(300, 460, 315, 467, 14));
}

// The building plays nothing: sound comes on only at its end.
TEST(Ecran, BuildsSilently) {
  build_screen();
  EXPECT_TRUE(started().empty());
}

struct Cell {
  int k, m;
};

// At every crossing the black lines win; each square has white along its
// top and left, black along its bottom and right, and the lines run into
// the frame's bevels.
TEST(DrawGrid, LineColorsAtEveryCrossing) {
  fresh_machine();
  tasta(286, 289, 585, 588, 82, 85, 381, 384, 15, 8, 7);
  draw_grid();
  int wrong = 0;
  auto expect = [&](int x, int y, int c) {
    if ((int)getpixel(x, y) != c) {
      wrong++;
      ADD_FAILURE() << x << "," << y << " is " << getpixel(x, y) << ", not " << c;
    }
  };
  for (int k = 1; k <= 8; k++)
    for (int m = 1; m <= 8; m++) {
      expect(289 + 33 * k, 86 + 33 * m, 15);
      expect(288 + 33 * k, 86 + 33 * m, 0);
      expect(289 + 33 * k, 85 + 33 * m, 0);
      expect(288 + 33 * k, 85 + 33 * m, 0);
      expect(290 + 33 * k, 86 + 33 * m, 15);
      expect(289 + 33 * k, 87 + 33 * m, 15);
      expect(290 + 33 * k, 87 + 33 * m, 7);   // inside the next square
      expect(287 + 33 * k, 84 + 33 * m, 7);   // inside the square before
    }
  for (int k = 1; k <= 8; k++) {
    expect(288 + 33 * k, 84, 0);    // black down from the top bevel
    expect(288 + 33 * k, 83, 15);   // the white one starts a row higher, on the white bevel
    expect(288 + 33 * k, 382, 0);   // into the bottom bevel
    expect(288 + 33 * k, 383, 8);
    expect(289 + 33 * k, 382, 15);
    expect(288, 85 + 33 * k, 0);    // into the left bevel
    expect(287, 85 + 33 * k, 15);
    expect(586, 85 + 33 * k, 0);    // into the right bevel
    expect(587, 85 + 33 * k, 8);
    expect(586, 86 + 33 * k, 15);
    expect(400, 86 + 33 * k, 15);
  }
  EXPECT_EQ(wrong, 0);
}

// clear_square empties exactly the inside of a square's grid lines.
TEST(ClearSquare, FillsInsideTheGridLines) {
  struct Case {
    int i, j;
    Rect k;
  } cases[] = {{8, 8, {554, 352, 582, 380}}, {0, 0, {290, 88, 318, 116}}, {3, 5, {389, 253, 417, 281}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
    fresh_machine();
    tasta(286, 289, 585, 588, 82, 85, 381, 384, 15, 8, 7);
    draw_grid();
    setfillstyle(1, 5);
    bar(289, 85, 585, 381);   // a face that shows what is cleared
    draw_grid();
    std::vector<uint8_t> grid = screen_copy();
    clear_square(c.i, c.j);
    EXPECT_TRUE(all_color(c.k.l, c.k.t, c.k.r, c.k.b, 7));
    std::vector<uint8_t> after = screen_copy();
    int changed_outside = 0;
    for (int y = 0; y < SCREEN_H; y++)
      for (int x = 0; x < SCREEN_W; x++) {
        bool in = x >= c.k.l && x <= c.k.r && y >= c.k.t && y <= c.k.b;
        if (!in && after[y * SCREEN_W + x] != grid[y * SCREEN_W + x]) changed_outside++;
      }
    EXPECT_EQ(changed_outside, 0);
  }
}

// The board area of the screen, x 286..588, y 82..384.
std::vector<uint8_t> board_area(const std::vector<uint8_t>& screen) {
  std::vector<uint8_t> out;
  for (int y = 82; y <= 384; y++)
    for (int x = 286; x <= 588; x++) out.push_back(screen[y * SCREEN_W + x]);
  return out;
}

// Fills the board with figures of every kind, picture and array alike.
void crowd_the_board() {
  int16_t v = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if ((i + 2 * j) % 3 == 0) {
        clear_square(i, j);
        tabela[i][j] = v;
        tokulet(figure_color(v), i + 1, j + 1);
        v = (v + 1) % 9;
      }
}

// A window over the board, then the redraw: the board area is as it was.
// One row differs from the start screen: the new game's clearing bars reach
// down over the frame face's dark grey bottom edge (y = 381) between the
// grid lines, and the redraw's frame puts that edge back.
TEST(RedrawBoard, RestoresTheBoardAfterAWindow) {
  build_screen();
  crowd_the_board();
  std::vector<uint8_t> before = screen_copy();
  fereastra(286, 588, 82, 384, 11, 15, 8, 7, 15, 8);
  setcolor(4);
  outtextxy(410, 105, "TOP 10");
  ASSERT_NE(screen_copy(), before);
  redraw_board();
  std::vector<uint8_t> after = screen_copy();
  int differ = 0, edge = 0;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++) {
      size_t n = (size_t)y * SCREEN_W + x;
      if (after[n] == before[n]) continue;
      bool grid_column = (x - 288) % 33 <= 1;
      if (y == 381 && x >= 290 && x <= 584 && !grid_column && before[n] == 7 && after[n] == 8) {
        edge++;
      } else if (differ++ < 10) {
        ADD_FAILURE() << "pixel " << x << "," << y << " was " << (int)before[n] << ", is "
                      << (int)after[n];
      }
    }
  EXPECT_EQ(differ, 0);   // nothing else moved, inside the board area or out
  EXPECT_EQ(edge, 295 - 16);

  // A second window and redraw give the same picture again.
  fereastra(286, 588, 182, 284, 11, 12, 4, 12, 12, 4);
  redraw_board();
  EXPECT_EQ(screen_copy(), after);
}

// An empty board redraws as its frame and grid alone, whatever covered it.
TEST(RedrawBoard, EmptyBoardIsFrameAndGrid) {
  fresh_machine();
  tasta(286, 289, 585, 588, 82, 85, 381, 384, 15, 8, 7);
  draw_grid();
  std::vector<uint8_t> bare = screen_copy();
  fresh_machine();
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = -1;
  setfillstyle(1, 13);
  bar(250, 50, 620, 420);
  redraw_board();
  std::vector<uint8_t> now = screen_copy();
  EXPECT_EQ(board_area(now), board_area(bare));
}

// The game-over message: light red window with its yellow texts, two tones
// (or their silent pauses), five seconds of nothing, then an empty board.
class Sfarsit : public ::testing::TestWithParam<int> {};

TEST_P(Sfarsit, MessageTonesPauseThenEmptyBoard) {
  const int sound = GetParam();
  // The picture an empty board gives, to compare with at the end.
  build_screen();
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = -1;
  redraw_board();
  std::vector<uint8_t> empty = screen_copy();

  build_screen();
  crowd_the_board();
  std::vector<uint8_t> before = screen_copy();
  sunet = (int16_t)sound;
  headless_clear_sound_log();

  WaitSpy spy(platform_backend());
  std::vector<uint8_t> during;
  std::vector<uint64_t> waits;
  spy.on_wait = [&](uint64_t, uint64_t len) {
    waits.push_back(len);
    if (len == 5000) during = screen_copy();
  };
  uint64_t t0 = headless_now_ms();
  platform_use(&spy);
  sfarsit();
  platform_use(spy.inner);
  uint64_t took = headless_now_ms() - t0;

  EXPECT_EQ(took, 5600u);
  EXPECT_EQ(waits, (std::vector<uint64_t>{200, 400, 5000}));
  if (sound) {
    std::vector<Tone> want = {{(long)t0, 1500, 200}, {(long)t0 + 200, 900, 400}};
    std::vector<Tone> got = tones();
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < want.size(); n++) {
      EXPECT_EQ(got[n].start_ms, want[n].start_ms) << n;
      EXPECT_EQ(got[n].hz, want[n].hz) << n;
      EXPECT_EQ(got[n].length_ms, want[n].length_ms) << n;
    }
    EXPECT_EQ(sound_log().size(), 4u);
  } else {
    EXPECT_TRUE(started().empty());
  }

  // During the pause: the message over the middle of the board.
  ASSERT_FALSE(during.empty());
  EXPECT_TRUE(text_at(during, 408, 205, "THE END", 14, 12));
  EXPECT_TRUE(text_at(during, 400, 240, "Game  over !", 14, 12));
  EXPECT_EQ(pixel(during, 287, 230), 12);   // light red highlight
  EXPECT_EQ(pixel(during, 587, 230), 4);    // red shadow
  EXPECT_EQ(pixel(during, 300, 150), pixel(before, 300, 150));   // the board above it
  EXPECT_EQ(pixel(during, 450, 330), pixel(before, 450, 330));

  // Afterwards: the board area empty, the rest of the screen untouched.
  std::vector<uint8_t> after = screen_copy();
  EXPECT_EQ(board_area(after), board_area(empty));
  int changed_outside = 0;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++) {
      bool board = x >= 286 && x <= 588 && y >= 82 && y <= 384;
      if (!board && after[y * SCREEN_W + x] != before[y * SCREEN_W + x]) changed_outside++;
    }
  EXPECT_EQ(changed_outside, 0);
}

INSTANTIATE_TEST_SUITE_P(SoundOffAndOn, Sfarsit, ::testing::Values(0, 1));

}  // namespace
