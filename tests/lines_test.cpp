// SPDX-License-Identifier: MIT
// Lines of five, their flash, tones and score; the spawn of the next three
// figures; the end of a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "draw/figures.h"
#include "game/gameover.h"
#include "game/lines.h"
#include "game/path.h"
#include "input/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "ui/screen.h"
#include "support.h"
#include "tone_log.h"

namespace {

struct Piece {
  int i, j;
  int16_t v;
};
using Square = std::pair<int, int>;
using Squares = std::vector<Square>;

int pixels_on_square(int i, int j, int c) {
  return count_color(33 * i + 293, 33 * j + 90, 33 * i + 317, 33 * j + 113, c);
}
bool square_cleared(int i, int j) {
  return all_color(33 * i + 290, 33 * j + 88, 33 * i + 318, 33 * j + 116, 7);
}

void empty_board(void) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = -1;
}

// A full board in which no two neighbours in any direction share a color:
// along a row the color steps by 1, down a column by 2, along the
// diagonals by 3 and 1 (mod 7), so no run is longer than one.
void full_board(void) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = (int16_t)((i + 2 * j) % 7);
}

void place(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) tabela[p.i][p.j] = p.v;
}

// The screen as between two moves, with junk painted into every vacant
// square so that a repaint of the vacant squares shows.
void draw_with_junk_on_vacant(void) {
  redraw_board();
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] == -1) banda(33 * i + 300, 33 * j + 98, 33 * i + 308, 33 * j + 106, 13);
}

int vacant_count(void) {
  int n = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] == -1) n++;
  return n;
}

// The removal flash: one tone per figure, 600 Hz rising by 100 Hz, 40 ms
// each, back to back.
void expect_flash_tones(const std::vector<Tone>& t, size_t k) {
  ASSERT_EQ(t.size(), k);
  for (size_t n = 0; n < k; n++) {
    EXPECT_EQ(t[n].hz, (int)(600 + 100 * n)) << "tone " << n;
    EXPECT_EQ(t[n].length_ms, 40) << "tone " << n;
    if (n > 0) {
      EXPECT_EQ(t[n].start_ms, t[n - 1].start_ms + 40) << "tone " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Line cases on an otherwise empty board. The next colors are set to a
// color none of the cases leans on, so a spawn cannot finish a line.

struct LineCase {
  const char* name;
  std::vector<Piece> pieces;
  Squares removed;
};

std::vector<Piece> run(int i, int j, int di, int dj, int n, int16_t v) {
  std::vector<Piece> out;
  for (int k = 0; k < n; k++) out.push_back({i + k * di, j + k * dj, v});
  return out;
}
Squares at(const std::vector<Piece>& pieces) {
  Squares out;
  for (const Piece& p : pieces) out.push_back({p.i, p.j});
  return out;
}
std::vector<Piece> operator+(std::vector<Piece> a, const std::vector<Piece>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const int16_t kRed = 4, kBlue = 1, kGreen = 2, kWhite = 7, kBlack = 8;

std::vector<LineCase> line_cases(void) {
  std::vector<LineCase> c;
  c.push_back({"four_in_a_row", run(0, 2, 1, 0, 4, kRed), {}});
  c.push_back({"five_in_a_row", run(2, 4, 1, 0, 5, kBlue), at(run(2, 4, 1, 0, 5, kBlue))});
  c.push_back({"five_in_a_column", run(3, 0, 0, 1, 5, 3), at(run(3, 0, 0, 1, 5, 3))});
  c.push_back({"five_down_right", run(1, 1, 1, 1, 5, 5), at(run(1, 1, 1, 1, 5, 5))});
  c.push_back({"five_down_left", run(7, 1, -1, 1, 5, 6), at(run(7, 1, -1, 1, 5, 6))});
  c.push_back({"five_at_the_end_of_a_column", run(8, 4, 0, 1, 5, 0), at(run(8, 4, 0, 1, 5, 0))});
  c.push_back({"nine_in_a_row", run(0, 8, 1, 0, 9, 0), at(run(0, 8, 1, 0, 9, 0))});
  c.push_back({"six_in_a_column_between_others",
               std::vector<Piece>{{5, 0, kBlue}} + run(5, 1, 0, 1, 6, kRed) +
                   std::vector<Piece>{{5, 7, kBlue}},
               at(run(5, 1, 0, 1, 6, kRed))});
  {
    auto l = run(0, 0, 1, 0, 5, 6) + run(0, 1, 0, 1, 4, 6);
    c.push_back({"l_shape", l, at(l)});
    auto t = run(2, 2, 1, 0, 5, 3) + run(4, 3, 0, 1, 4, 3);
    c.push_back({"t_shape", t, at(t)});
    auto x = run(0, 0, 1, 1, 5, kBlue) + run(4, 0, -1, 1, 2, kBlue) + run(1, 3, -1, 1, 2, kBlue);
    c.push_back({"x_shape", x, at(x)});
  }
  {
    std::vector<Piece> p = {{1, 6, kRed},   {2, 6, kRed},   {3, 6, kWhite}, {4, 6, kWhite},
                            {5, 6, kWhite}, {6, 6, kGreen}, {7, 6, kGreen}};
    c.push_back({"whites_join_red_and_green", p, at(p)});
  }
  c.push_back({"five_whites", run(0, 3, 1, 0, 5, kWhite), at(run(0, 3, 1, 0, 5, kWhite))});
  {
    auto p = run(3, 0, 0, 1, 4, kRed) + std::vector<Piece>{{3, 4, kWhite}};
    c.push_back({"white_ends_four_reds", p, at(p)});
  }
  c.push_back({"black_breaks_the_run",
               run(0, 5, 1, 0, 4, kRed) + std::vector<Piece>{{4, 5, kBlack}} + run(5, 5, 1, 0, 4, kRed),
               {}});
  c.push_back({"black_breaks_whites",
               run(0, 1, 1, 0, 3, kWhite) + std::vector<Piece>{{3, 1, kBlack}} + run(4, 1, 1, 0, 3, kWhite),
               {}});
  // White and black are no colors of their own: only a color's run counts.
  c.push_back({"six_blacks", run(0, 6, 1, 0, 6, kBlack), {}});
  c.push_back({"vacant_square_breaks_the_run", run(0, 7, 1, 0, 3, kRed) + run(4, 7, 1, 0, 3, kRed), {}});
  c.push_back({"other_color_breaks_the_run",
               run(1, 0, 0, 1, 3, kRed) + std::vector<Piece>{{1, 3, kBlue}} + run(1, 4, 0, 1, 2, kRed),
               {}});
  c.push_back({"four_down_left_reaching_the_edge", run(3, 0, -1, 1, 4, kRed), {}});
  {
    auto a = run(4, 0, -1, 1, 5, kRed);
    c.push_back({"shortest_diagonal_top_left", a, at(a)});
    auto b = run(0, 4, 1, 1, 5, kRed);
    c.push_back({"shortest_diagonal_bottom_left", b, at(b)});
    auto d = run(8, 4, -1, 1, 5, kRed);
    c.push_back({"shortest_diagonal_bottom_right", d, at(d)});
    auto e = run(4, 0, 1, 1, 5, kRed);
    c.push_back({"shortest_diagonal_top_right", e, at(e)});
  }
  {
    auto p = run(0, 0, 1, 0, 5, kRed) + run(0, 8, 1, 0, 5, kBlue);
    c.push_back({"two_lines_of_two_colors", p, at(p)});
  }
  return c;
}

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, RemovesScoresAndFlashesWithRisingTones) {
  const LineCase& c = GetParam();
  fresh_machine();
  sunet = 1;
  empty_board();
  place(c.pieces);
  tab[0] = tab[1] = tab[2] = 5;
  int16_t before[9][9];
  std::memcpy(before, tabela, sizeof before);
  draw_with_junk_on_vacant();

  punctaj();

  Squares removed = c.removed;
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  const size_t k = removed.size();
  EXPECT_EQ(scor, (int16_t)k);

  // The marks of the last check: the removed squares, each once.
  Squares marks;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabelb[i][j] == -2) marks.push_back({i, j});
  EXPECT_EQ(marks, removed);

  std::vector<Tone> t = tones();
  expect_flash_tones(t, k);

  int spawned = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      bool gone = std::binary_search(removed.begin(), removed.end(), Square(i, j));
      if (gone) {
        EXPECT_EQ(tabela[i][j], -1) << i << "," << j;
      } else if (before[i][j] != -1) {
        EXPECT_EQ(tabela[i][j], before[i][j]) << i << "," << j;
      } else if (tabela[i][j] != -1) {
        EXPECT_EQ(tabela[i][j], 5) << i << "," << j;
        spawned++;
      }
      // Between two moves every square shows what it holds.
      if (tabela[i][j] == -1) {
        EXPECT_TRUE(square_cleared(i, j)) << i << "," << j;
      } else {
        EXPECT_GT(pixels_on_square(i, j, figure_color(tabela[i][j]) & 15), 100) << i << "," << j;
      }
    }
  // Nothing removed: the three announced figures come, else none.
  EXPECT_EQ(spawned, k == 0 ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lines, ::testing::ValuesIn(line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// punctaj1 alone: the runs of one color only, marks that only add up.

TEST(MarkOneColor, MarksOnlyTheColorAskedForAndKeepsEarlierMarks) {
  fresh_machine();
  empty_board();
  place(run(0, 0, 1, 0, 5, kRed) + run(0, 2, 1, 0, 4, kBlue) + std::vector<Piece>{{4, 2, kWhite}});
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabelb[i][j] = 0;
  tabelb[8][8] = -2;   // left by an earlier color

  punctaj1(kRed);
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      bool red_line = j == 0 && i < 5;
      EXPECT_EQ(tabelb[i][j], red_line || (i == 8 && j == 8) ? -2 : 0) << i << "," << j;
      bool match = tabela[i][j] == kRed || tabela[i][j] == kWhite;
      EXPECT_EQ(tabelc[i][j], match ? 1 : -1) << i << "," << j;
    }

  punctaj1(kBlue);   // four blues and the white make five
  for (int i = 0; i < 5; i++) EXPECT_EQ(tabelb[i][2], -2) << i;
  for (int i = 0; i < 5; i++) EXPECT_EQ(tabelb[i][0], -2) << i;
  EXPECT_EQ(tabelb[8][8], -2);
}

// ---------------------------------------------------------------------------
// The flash runs column by column, and the pointer stays hidden throughout.

std::vector<Square> flash_squares;
std::vector<std::vector<bool>> flashed;   // per tone: which squares were grey
std::vector<bool> pointer_shown;

void look_at_flash(void) {
  std::vector<bool> grey;
  for (const Square& s : flash_squares)
    grey.push_back(pixels_on_square(s.first, s.second, figure_color(tabela[s.first][s.second])) == 0);
  flashed.push_back(grey);
  pointer_shown.push_back(pointer_visible());
  if (flashed.size() < flash_squares.size()) headless_time_limit(headless_now_ms() + 2, look_at_flash);
}

TEST(Flash, GoesColumnByColumnWithThePointerHidden) {
  fresh_machine();
  sunet = 1;
  dos::mouse_reset();
  dos::mouse_show();
  empty_board();
  auto x = run(0, 0, 1, 1, 5, kBlue) + run(4, 0, -1, 1, 2, kBlue) + run(1, 3, -1, 1, 2, kBlue);
  place(x);
  redraw_board();
  // Column order: column 0 rows 0 and 4, column 1 rows 1 and 3, ...
  flash_squares = {{0, 0}, {0, 4}, {1, 1}, {1, 3}, {2, 2}, {3, 1}, {3, 3}, {4, 0}, {4, 4}};
  flashed.clear();
  pointer_shown.clear();
  // Looked at during each tone (the wait of a tone passes the limit).
  headless_time_limit(headless_now_ms() + 2, look_at_flash);
  punctaj();
  ASSERT_EQ(flashed.size(), flash_squares.size());
  for (size_t n = 0; n < flashed.size(); n++) {
    for (size_t s = 0; s < flash_squares.size(); s++)
      EXPECT_EQ(flashed[n][s], s <= n) << "during tone " << n << ", square " << s;
    EXPECT_FALSE(pointer_shown[n]) << n;
  }
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(scor, 9);
  expect_flash_tones(tones(), 9);
}

// With the marks on, a figure keeps its kind's mark while it flashes grey:
// looked at during the last tone, every square of the run holds the grey
// figure with the mark that its kind carries on the board.
std::vector<std::vector<uint8_t>> foreheads;   // per square, during the last tone
std::vector<uint8_t> forehead(int i, int j) {
  std::vector<uint8_t> f;
  for (int y = 33 * j + 93; y <= 33 * j + 97; y++)
    for (int x = 33 * i + 303; x <= 33 * i + 307; x++) f.push_back((uint8_t)getpixel(x, y));
  return f;
}

TEST(Flash, KeepsTheKindsMarksWithMarksOn) {
  fresh_machine();
  figure_marks = true;
  empty_board();
  std::vector<Piece> p = {{0, 2, kGreen}, {1, 2, kWhite}, {2, 2, kGreen}, {3, 2, kGreen}, {4, 2, kGreen}};
  // What each kind looks like on the board, drawn first on a spare row.
  std::vector<std::vector<uint8_t>> on_board;
  for (const Piece& pc : p) {
    tokulet(figure_color(pc.v), pc.i + 1, 9);
    on_board.push_back(forehead(pc.i, 8));
  }
  place(p);
  redraw_board();
  foreheads.clear();
  headless_time_limit(headless_now_ms() + 4 * 40 + 2, [] {
    for (int i = 0; i < 5; i++) foreheads.push_back(forehead(i, 2));
  });
  punctaj();
  figure_marks = false;
  ASSERT_EQ(foreheads.size(), 5u);
  for (size_t n = 0; n < p.size(); n++) {
    EXPECT_GT(std::count(foreheads[n].begin(), foreheads[n].end(), 7), 0) << n << ": not grey";
    for (size_t k = 0; k < foreheads[n].size(); k++)
      EXPECT_EQ(foreheads[n][k] == 0, on_board[n][k] == 0) << "square " << n << ", pixel " << k;
  }
  EXPECT_NE(on_board[0], on_board[1]);   // the white's mark is not the green's
  EXPECT_EQ(scor, 5);
}

// With the sound off the flash keeps its timing, silently.
TEST(Flash, SilentWithSoundOffButTakesAsLong) {
  fresh_machine();
  sunet = 0;
  empty_board();
  place(run(0, 0, 0, 1, 7, kGreen));
  redraw_board();
  const uint64_t t0 = headless_now_ms();
  punctaj();
  EXPECT_TRUE(tones().empty());
  EXPECT_GE(headless_now_ms() - t0, 7u * 40);
  EXPECT_LE(headless_now_ms() - t0, 7u * 40 + 5);
  EXPECT_EQ(scor, 7);
}

// ---------------------------------------------------------------------------
// The score field and the grid.

// The field as it must look: cleared, the text ending at x = 249.
std::vector<uint8_t> field_showing(const char* text) {
  std::vector<uint8_t> out;
  banda(208, 112, 260, 124, 7);
  setcolor(0);
  settextjustify(0, 2);
  outtextxy(250 - 8 * (int)std::strlen(text), 114, text);
  for (int y = 110; y <= 126; y++)
    for (int x = 206; x <= 262; x++) out.push_back((uint8_t)getpixel(x, y));
  return out;
}
std::vector<uint8_t> field_now(void) {
  std::vector<uint8_t> out;
  for (int y = 110; y <= 126; y++)
    for (int x = 206; x <= 262; x++) out.push_back((uint8_t)getpixel(x, y));
  return out;
}

struct ScoreCase {
  const char* name;
  int16_t before;
  std::vector<Piece> pieces;
  int16_t after;
  const char* shown;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class ScoreField : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreField, ShowsTheNewScoreRightJustified) {
  const ScoreCase& c = GetParam();
  fresh_machine();
  ecran();   // the whole screen, so the field has its frame around it
  empty_board();
  place(c.pieces);
  redraw_board();
  scor = c.before;
  // An old, longer text in the field: it must be cleared first.
  setcolor(0);
  outtextxy(210, 114, "888888");
  punctaj();
  EXPECT_EQ(scor, c.after);
  std::vector<uint8_t> got = field_now();
  EXPECT_TRUE(got == field_showing(c.shown)) << "the field does not show " << c.shown;
  // Left justification is back for whoever writes next.
  setcolor(0);
  banda(400, 440, 460, 460, 7);
  outtextxy(400, 440, "1");
  EXPECT_GT(count_color(400, 440, 407, 447, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScoreField,
    ::testing::Values(ScoreCase{"first_five", 0, run(0, 0, 1, 0, 5, kRed), 5, "5"},
                      ScoreCase{"twelve_more", 5, run(0, 8, 1, 0, 7, kRed) + run(8, 0, 0, 1, 5, kBlue), 17,
                                "17"},
                      ScoreCase{"five_digits", 9995, run(0, 0, 0, 1, 5, 3), 10000, "10000"},
                      // The score stops at the largest value the field and
                      // the score file hold, instead of turning negative.
                      ScoreCase{"stops_at_the_top", 32765, run(0, 0, 0, 1, 5, 3), 32767, "32767"},
                      ScoreCase{"stays_at_the_top", 32767, run(0, 0, 1, 1, 9, kWhite), 32767, "32767"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Grid, RedrawnAfterTheRemoval) {
  fresh_machine();
  empty_board();
  place(run(2, 2, 1, 0, 5, kRed));
  redraw_board();
  // The board area without its grid lines.
  banda(286, 82, 588, 384, 7);
  punctaj();
  for (int k = 1; k <= 8; k++) {
    // Inside a square's side, away from every crossing.
    EXPECT_EQ(getpixel(289 + 33 * k, 100), 15u) << k;
    EXPECT_EQ(getpixel(288 + 33 * k, 100), 0u) << k;
    EXPECT_EQ(getpixel(300, 86 + 33 * k), 15u) << k;
    EXPECT_EQ(getpixel(300, 85 + 33 * k), 0u) << k;
    // The black lines win at the crossings.
    EXPECT_EQ(getpixel(288 + 33 * k, 85 + 33 * k), 0u) << k;
  }
  EXPECT_EQ(getpixel(289 + 33, 83), 15u);   // the white line starts a row higher
  EXPECT_EQ(getpixel(288 + 33, 382), 0u);
}

// ---------------------------------------------------------------------------
// The spawn.

TEST(Spawn, PlacesTheAnnouncedFiguresAndDrawsTheNextOnes) {
  fresh_machine();
  ecran();
  empty_board();
  place(run(0, 0, 1, 0, 4, kRed));
  redraw_board();
  tab[0] = kBlue;
  tab[1] = kGreen;
  tab[2] = kWhite;
  // Empty preview boxes, to see them drawn again.
  for (int n = 1; n <= 3; n++) banda(40 * n + 3, 355, 40 * n + 33, 383, 7);
  punctaj();
  std::vector<int16_t> added;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] != -1 && !(j == 0 && i < 4)) {
        added.push_back(tabela[i][j]);
        EXPECT_GT(pixels_on_square(i, j, figure_color(tabela[i][j])), 100);
      }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<int16_t>{kBlue, kGreen, kWhite}));
  for (int i = 0; i < 4; i++) EXPECT_EQ(tabela[i][0], kRed);
  EXPECT_EQ(scor, 0);
  // The next three, drawn after the spawn, stand in the preview.
  for (int n = 0; n < 3; n++) {
    ASSERT_GE(tab[n], 0);
    ASSERT_LE(tab[n], 8);
    EXPECT_GT(count_color(40 * (n + 1) + 6, 358, 40 * (n + 1) + 30, 381, figure_color(tab[n]) & 15), 50) << n;
  }
}

TEST(Spawn, NewFiguresCompletingALineVanishAndScore) {
  fresh_machine();
  sunet = 1;
  full_board();
  place(run(0, 0, 1, 0, 4, kRed));
  // Three vacant squares, apart from each other: the spawn has to fill
  // them all, and the one at (4, 0) makes the fifth red.
  tabela[4][0] = tabela[8][8] = tabela[0][8] = -1;
  tab[0] = tab[1] = tab[2] = kRed;
  redraw_board();
  punctaj();
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(tabela[i][0], -1) << i;
    EXPECT_TRUE(square_cleared(i, 0)) << i;
  }
  EXPECT_EQ(tabela[8][8], kRed);
  EXPECT_EQ(tabela[0][8], kRed);
  EXPECT_EQ(vacant_count(), 5);
  EXPECT_EQ(scor, 5);
  // Only the second check flashes.
  expect_flash_tones(tones(), 5);
}

// A spawn that takes the last three vacant squares and makes no line
// leaves a full board, and the game goes on.
TEST(Spawn, FullBoardIsNotTheEnd) {
  fresh_machine();
  sunet = 1;
  full_board();
  tabela[0][0] = tabela[4][4] = tabela[8][8] = -1;
  tab[0] = tab[1] = tab[2] = kGreen;
  redraw_board();
  punctaj();
  EXPECT_EQ(vacant_count(), 0);
  EXPECT_EQ(tabela[0][0], kGreen);
  EXPECT_EQ(tabela[4][4], kGreen);
  EXPECT_EQ(tabela[8][8], kGreen);
  EXPECT_TRUE(tones().empty()) << "no game-over tones, no flash";

  // Any figure can still be selected; every target beeps.
  int16_t board[9][9];
  std::memcpy(board, tabela, sizeof board);
  dos::mouse_reset();
  ASSERT_EQ(headless_script("move 436 232\n"
                            "wait 500\nclick 469 265\n"    // (5, 5)
                            "wait 500\nclick 304 100\n"    // (0, 0)
                            "wait 500\nclick 436 232\n"),  // the figure itself
            0);
  read_mouse();
  joc();
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(std::memcmp(board, tabela, sizeof board), 0);
  EXPECT_EQ(tones_at(1000).size(), 2u);
  EXPECT_TRUE(tones_at(30).empty());
}

// ---------------------------------------------------------------------------
// The end of a game: nothing removed and two vacant squares or fewer.

struct EndCase {
  const char* name;
  Squares vacant;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndOfGame : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfGame, MessageThenANewGame) {
  const EndCase& c = GetParam();
  fresh_machine();
  ecran();   // which also switches the sound on
  ASSERT_EQ(sunet, 1);
  headless_clear_sound_log();
  full_board();
  for (const Square& s : c.vacant) tabela[s.first][s.second] = -1;
  redraw_board();
  scor = 0;
  const uint64_t t0 = headless_now_ms();
  punctaj();
  const uint64_t took = headless_now_ms() - t0;
  // The message's two tones and its five seconds.
  std::vector<Tone> t = tones();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].hz, 1500);
  EXPECT_EQ(t[0].length_ms, 200);
  EXPECT_EQ(t[1].hz, 900);
  EXPECT_EQ(t[1].length_ms, 400);
  EXPECT_GE(took, 5600u);
  // A new game: five figures of the seven colors, score and chronometer 0.
  EXPECT_EQ(vacant_count(), 76);
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      EXPECT_LE(tabela[i][j], 6);
      if (tabela[i][j] == -1) {
        EXPECT_TRUE(square_cleared(i, j)) << i << "," << j;
      }
    }
  EXPECT_EQ(scor, 0);
  EXPECT_EQ(q, 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, EndOfGame,
                         ::testing::Values(EndCase{"two_vacant", {{3, 3}, {7, 1}}},
                                           EndCase{"one_vacant", {{0, 8}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through a move: with two vacant squares left, a move that
// removes nothing ends the game, and a score above the tenth enters the
// Top 10 before the new game.
TEST(EndOfGame, MoveWithTwoVacantLeftAsksForANameThenDealsAgain) {
  TempDir here(TempDir::enter);
  fresh_machine();
  ecran();   // which also switches the sound on
  ASSERT_EQ(sunet, 1);
  headless_clear_sound_log();
  for (int k = 0; k < 10; k++) {
    std::snprintf(nume[k], sizeof nume[k], "p%d", k);
    pct[k] = (int16_t)(100 - 10 * k);
  }
  full_board();
  tabela[2][2] = -1;
  tabela[6][6] = -1;
  redraw_board();
  scor = 95;
  // (2, 1) steps down onto (2, 2); then the name, typed during the message:
  // the keys wait in the keyboard buffer for the name entry.
  dos::mouse_reset();
  ASSERT_EQ(headless_script("move 370 133\n"
                            "wait 500\nclick 370 166\n"
                            "wait 3000\ntype ann\nkey enter\n"),
            0);
  read_mouse();
  joc();
  ASSERT_EQ(tones_at(1500).size(), 1u);
  const long message_at = tones_at(1500)[0].start_ms, typed_at = 500 + 50 + 3000;
  EXPECT_GT(typed_at, message_at);
  EXPECT_LT(typed_at, message_at + 200 + 400 + 5000);
  EXPECT_EQ(pct[0], 100);
  EXPECT_EQ(pct[1], 95);
  // The name as typed, padded with blanks to its field.
  std::string name = nume[1];
  EXPECT_EQ(name.substr(0, 3), "ann");
  EXPECT_EQ(name.find_first_not_of(' ', 3), std::string::npos) << name;
  EXPECT_EQ(pct[2], 90);
  EXPECT_EQ(scor, 0);
  EXPECT_EQ(vacant_count(), 76);
  // The move's trace: only the figure's own square.
  EXPECT_EQ(tones_at(30).size(), 1u);
  EXPECT_EQ(tones_at(1500).size(), 1u);
  EXPECT_EQ(tones_at(900).size(), 1u);
}

}  // namespace
