// SPDX-License-Identifier: MIT
// A new game and the draw of the next colors: the white and black
// countdowns fed with chosen numbers, the board of a new game, and the
// Top 10 entry of the game left behind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "game/newgame.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "support.h"
#include "watch.h"

namespace {

// The numbers the color draw gets, and how many it has taken.
std::vector<int16_t> feed;
size_t taken = 0;
bool overrun = false;

int16_t fed_rand(void) {
  if (taken >= feed.size()) {
    overrun = true;
    return 0;
  }
  return feed[taken++];
}

void feed_with(const std::vector<int16_t>& v) {
  feed = v;
  taken = 0;
  overrun = false;
}

std::vector<int16_t> repeat(int16_t v, int n) { return std::vector<int16_t>(n, v); }
std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class NewGame : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_machine();
    next_color_rand = fed_rand;
  }
  void TearDown() override { next_color_rand = dos::rand; }
};

// The head color of the preview figure in slot n.
int slot_head(int n) { return (int)getpixel(40 * n + 18 + 8, 369); }

struct Draw {
  std::vector<int16_t> numbers;   // what rand() gives, all of it taken
  std::array<int16_t, 3> tab;     // what the three slots get
  int16_t al, negr, negru;        // the counters afterwards
};

struct Game {
  const char* name;
  std::vector<Draw> draws;   // successive draws of one game
};

const std::vector<Game>& games() {
  static const std::vector<Game> g = {
      {"SevenWhitesRefusedTheEighthAccepted",
       {{repeat(7, 8) + std::vector<int16_t>{1, 2}, {7, 1, 2}, 7, 50, 1}}},
      {"WhiteCountdownCarriesOverBetweenDraws",
       {{{7, 0, 7, 7, 1, 2}, {0, 1, 2}, 4, 50, 1},
        {{7, 7, 7, 7, 7, 3, 4}, {7, 3, 4}, 7, 50, 1},
        {repeat(7, 7) + std::vector<int16_t>{5, 7, 6}, {5, 7, 6}, 7, 50, 1}}},
      {"BlackOnTheFiftyFirstEightThenNeverAgain",
       {{repeat(8, 51) + std::vector<int16_t>{0, 0}, {8, 0, 0}, 7, 0, 0},
        {repeat(8, 100) + std::vector<int16_t>{1, 8, 2, 8, 3}, {1, 2, 3}, 7, -102, 0}}},
      {"BlackCountdownCarriesOver",
       {{repeat(8, 30) + std::vector<int16_t>{4, 5, 6}, {4, 5, 6}, 7, 20, 1},
        {repeat(8, 20) + std::vector<int16_t>{1, 8, 2}, {1, 8, 2}, 7, 0, 0}}},
      {"OnlyTheRemainderByNineCounts",
       {{{9, 17, 32767, 10, 19}, {0, 1, 1}, 6, 49, 1},
        {{18, 16 + 9 * 100, 6 + 9 * 3000, 24}, {0, 6, 6}, 5, 49, 1}}},
  };
  return g;
}

void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

class ColorDraw : public NewGame, public ::testing::WithParamInterface<Game> {};

TEST_P(ColorDraw, CountdownsDecideWhatIsAccepted) {
  for (size_t d = 0; d < GetParam().draws.size(); d++) {
    const Draw& w = GetParam().draws[d];
    SCOPED_TRACE("draw " + std::to_string(d + 1));
    feed_with(w.numbers);
    draw_next_colors();
    EXPECT_FALSE(overrun);
    EXPECT_EQ(taken, w.numbers.size());
    EXPECT_EQ((std::array<int16_t, 3>{tab[0], tab[1], tab[2]}), w.tab);
    EXPECT_EQ(al, w.al);
    EXPECT_EQ(negr, w.negr);
    EXPECT_EQ(negru, w.negru);
    for (int n = 1; n <= 3; n++) EXPECT_EQ(slot_head(n), figure_color(w.tab[n - 1]) & 15) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Games, ColorDraw, ::testing::ValuesIn(games()),
                         [](const ::testing::TestParamInfo<Game>& i) {
                           return std::string(i.param.name);
                         });

// A new game starts both countdowns afresh, so a game that has had its
// black figure can get one again, after another fifty refusals.
TEST_F(NewGame, RestartResetsBothCountdowns) {
  feed_with(repeat(8, 51) + std::vector<int16_t>{7, 7, 7, 0, 0});
  draw_next_colors();
  ASSERT_EQ(negru, 0);
  ASSERT_EQ(al, 4);

  feed_with({1, 2, 3});
  restart();
  EXPECT_EQ(taken, 3u);
  EXPECT_EQ(al, 7);
  EXPECT_EQ(negr, 50);
  EXPECT_EQ(negru, 1);
  EXPECT_EQ((std::array<int16_t, 3>{tab[0], tab[1], tab[2]}), (std::array<int16_t, 3>{1, 2, 3}));

  feed_with(repeat(7, 8) + repeat(8, 51) + std::vector<int16_t>{5});
  draw_next_colors();
  EXPECT_EQ(taken, feed.size());
  EXPECT_EQ((std::array<int16_t, 3>{tab[0], tab[1], tab[2]}), (std::array<int16_t, 3>{7, 8, 5}));
  EXPECT_EQ(negru, 0);
}

// A hidden preview still gets its values; Next then shows them.
TEST_F(NewGame, HiddenPreviewStillFillsTab) {
  for (int n = 1; n <= 3; n++) {
    setfillstyle(1, 7);
    bar(40 * n + 2, 354, 40 * n + 34, 384);
  }
  next = 0;
  std::vector<uint8_t> before = screen_copy();
  feed_with(repeat(7, 8) + std::vector<int16_t>{0, 4});
  draw_next_colors();
  EXPECT_EQ(screen_copy(), before);
  EXPECT_EQ((std::array<int16_t, 3>{tab[0], tab[1], tab[2]}), (std::array<int16_t, 3>{7, 0, 4}));
  nex();
  EXPECT_EQ(next, 1);
  EXPECT_EQ(slot_head(1), 15);
  EXPECT_EQ(slot_head(2), 6);
  EXPECT_EQ(slot_head(3), 12);
}

// What a new game leaves: five figures of the seven colors on five
// squares, each square's picture matching its value, the score and the
// chronometer at zero, the pointer shown where it was.
class NewBoard : public ::testing::TestWithParam<const char*> {};

TEST_P(NewBoard, FiveFiguresOnAnEmptiedBoard) {
  fresh_machine(GetParam());
  next_color_rand = dos::rand;
  dos::mouse_reset();
  dos::mouse_show();
  input_mouse_at(400, 300);
  // A board full of figures from an earlier game, and stale displays.
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      tabela[i][j] = 3;
      tokulet(11, i + 1, j + 1);
    }
  setfillstyle(1, 7);
  bar(206, 110, 262, 126);
  bar(84, 158, 155, 177);
  setcolor(0);
  outtextxy(210, 114, "1234567");
  outtextxy(88, 164, "01:02:03");
  for (int k = 0; k < 10; k++) pct[k] = 100;   // 17 does not enter the Top 10
  scor = 17;
  q = 3723;

  uint64_t t0 = headless_now_ms();
  restart();
  uint64_t t1 = headless_now_ms();

  EXPECT_EQ(scor, 0);
  EXPECT_EQ(q, 0u);
  int figures = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      int v = tabela[i][j];
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      if (v == -1) {
        EXPECT_TRUE(all_color(33 * i + 290, 33 * j + 87, 33 * i + 320, 33 * j + 117, 7));
      } else {
        figures++;
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 6);
        EXPECT_EQ((int)getpixel(33 * i + 305 + 8, 33 * j + 101), figure_color(v));
        EXPECT_EQ((int)getpixel(33 * i + 300, 33 * j + 99), 15);
      }
    }
  EXPECT_EQ(figures, 5);
  for (int k = 0; k < 3; k++) {
    EXPECT_GE(tab[k], 0);
    EXPECT_LE(tab[k], 8);
    EXPECT_EQ(slot_head(k + 1), figure_color(tab[k]) & 15);
  }
  // The displays: "0" in the score field, the chronometer at zero.
  EXPECT_TRUE(text_at(242, 114, "0", 0, 7));
  EXPECT_EQ(count_color(208, 112, 260, 124, 0), count_color(242, 114, 249, 121, 0));
  EXPECT_TRUE(text_at(88, 164, "00:00:00", 0, 7));
  EXPECT_EQ(count_color(85, 159, 154, 176, 0), count_color(88, 164, 151, 171, 0));
  // Its waits, 100 and 200 ms, and a little for the mouse reads.
  EXPECT_GE(t1 - t0, 300u);
  EXPECT_LT(t1 - t0, 310u);
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(pointer_x(), 400);
  EXPECT_EQ(pointer_y(), 300);
}

// Over a minute of different seeds the draws of square meet an occupied
// square many times; every new game still ends with five figures.
TEST(NewBoardSeeds, FiveDistinctSquaresWhateverTheSeed) {
  for (int s = 0; s < 60; s++) {
    char start[32];
    std::snprintf(start, sizeof start, "1996-06-15 10:17:%02d", s);
    SCOPED_TRACE(start);
    fresh_machine(start);
    next_color_rand = dos::rand;
    restart();
    int figures = 0, shown = 0;
    for (int i = 0; i < 9; i++)
      for (int j = 0; j < 9; j++) {
        figures += tabela[i][j] != -1;
        shown += getpixel(33 * i + 300, 33 * j + 99) == 15;   // an eye on the square
      }
    EXPECT_EQ(figures, 5);
    EXPECT_EQ(shown, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, NewBoard,
                         ::testing::Values("1995-03-07 12:00:00", "1995-03-07 12:00:01",
                                           "2001-11-30 23:59:59", "1999-01-01 00:00:00"));

// The game left behind enters the Top 10 only when it beats the tenth
// score, at the first place whose score is lower.
struct Entry {
  const char* name;
  int16_t table[10];
  int16_t score;
  int place;   // -1: no entry
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class TopTen : public ::testing::TestWithParam<Entry> {};

TEST_P(TopTen, EntryAtTheFirstLowerPlace) {
  const Entry& e = GetParam();
  fresh_machine();
  next_color_rand = dos::rand;
  TempDir here(TempDir::enter);
  for (int k = 0; k < 10; k++) {
    std::snprintf(nume[k], sizeof nume[k], "player%d", k);
    pct[k] = e.table[k];
  }
  scor = e.score;
  for (const char* c = "ZED"; *c; c++) input_key((uint16_t)(0x1000 | *c));
  input_key(0x1C0D);   // Enter

  restart();

  EXPECT_EQ(scor, 0);
  if (e.place < 0) {
    for (int k = 0; k < 10; k++) {
      EXPECT_EQ(pct[k], e.table[k]) << k;
      EXPECT_EQ(std::string(nume[k]), "player" + std::to_string(k)) << k;
    }
    EXPECT_NE(dos::kb_check(), 0);   // nobody asked for a name
    return;
  }
  EXPECT_EQ(dos::kb_check(), 0);
  for (int k = 0; k < 10; k++) {
    SCOPED_TRACE(k);
    if (k < e.place) {
      EXPECT_EQ(pct[k], e.table[k]);
      EXPECT_EQ(std::string(nume[k]), "player" + std::to_string(k));
    } else if (k == e.place) {
      EXPECT_EQ(pct[k], e.score);
      EXPECT_EQ(std::string(nume[k]), "ZED       ");
    } else {
      EXPECT_EQ(pct[k], e.table[k - 1]);
      EXPECT_EQ(std::string(nume[k]), "player" + std::to_string(k - 1));
    }
  }
}

const Entry entries[] = {
    {"EqualToTheTenth", {50, 40, 30, 30, 20, 10, 8, 7, 6, 5}, 5, -1},
    {"AboveTheTenthOnly", {50, 40, 30, 30, 20, 10, 8, 7, 6, 5}, 6, 9},
    {"AboveTheBest", {50, 40, 30, 30, 20, 10, 8, 7, 6, 5}, 60, 0},
    {"EqualToTheBest", {50, 40, 30, 30, 20, 10, 8, 7, 6, 5}, 50, 1},
    {"BelowATie", {50, 40, 30, 30, 20, 10, 8, 7, 6, 5}, 30, 4},
    // Only the tenth score decides, even in a table out of order.
    {"EqualToTheTenthOfAnUnsortedTable", {50, 2, 30, 30, 20, 10, 8, 7, 6, 5}, 5, -1},
    {"ZeroNeverEnters", {9, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
    {"AnyScoreIntoAnEmptyPlace", {9, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Places, TopTen, ::testing::ValuesIn(entries),
                         [](const ::testing::TestParamInfo<Entry>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
