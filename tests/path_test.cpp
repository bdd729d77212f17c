// SPDX-License-Identifier: MIT
// The path search, its trace, one click of the selection and the selection
// loop, on the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "game/gameover.h"
#include "game/path.h"
#include "input/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "ui/screen.h"
#include "support.h"
#include "tone_log.h"

namespace {

using Square = std::pair<int, int>;   // (column, row)
using Squares = std::vector<Square>;

// A figure on (i, j): light grey (empty square), cyan (the trace) or a
// figure color, counted inside the figure's own box.
int pixels_on_square(int i, int j, int c) {
  return count_color(33 * i + 293, 33 * j + 90, 33 * i + 317, 33 * j + 113, c);
}
bool square_cleared(int i, int j) {
  return all_color(33 * i + 290, 33 * j + 88, 33 * i + 318, 33 * j + 116, 7);
}
int board_pixels(int c) { return count_color(286, 82, 588, 384, c); }

// An empty board with figures of color 0 as walls, drawn on the screen.
void board_with(const Squares& figures, int16_t value = 0) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) tabela[i][j] = -1;
  for (const Square& s : figures) tabela[s.first][s.second] = value;
  redraw_board();
}

// What the watchers saw, square by square.
Squares seen;
std::vector<bool> seen_cyan;        // the trace figure stood on the square
std::vector<bool> previous_clear;   // the square visited before was empty again
void watch_silent(int16_t x, int16_t y) { seen.push_back({x, y}); }
void watch_trace(int16_t x, int16_t y) {
  seen_cyan.push_back(pixels_on_square(x, y, 3) > 200);
  previous_clear.push_back(seen.empty() || square_cleared(seen.back().first, seen.back().second));
  seen.push_back({x, y});
}

struct Watch {
  explicit Watch(void (*fn)(int16_t, int16_t)) {
    seen.clear();
    seen_cyan.clear();
    previous_clear.clear();
    fill_visit_hook = fn;
  }
  ~Watch() { fill_visit_hook = nullptr; }
};

Squares marked(int16_t value) {
  Squares out;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] == value) out.push_back({i, j});
  return out;
}

// ---------------------------------------------------------------------------
// The order of the visits. Each search starts on the figure's square (made
// vacant, as a click does) and tries the four neighbours starting towards
// the target and turning counter-clockwise on the screen.

struct SearchCase {
  const char* name;
  Square from, to;
  Squares walls;
  Squares visits;   // the squares marked, in order
};

const SearchCase kSearches[] = {
    // Straight runs on an empty board: the first step of each case.
    {"down_first_runs_straight_down", {4, 1}, {4, 6}, {},
     {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    {"up_first_runs_straight_up", {4, 7}, {4, 2}, {},
     {{4, 7}, {4, 6}, {4, 5}, {4, 4}, {4, 3}}},
    {"right_first_runs_straight_right", {1, 4}, {6, 4}, {},
     {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
    {"left_first_runs_straight_left", {7, 4}, {2, 4}, {},
     {{7, 4}, {6, 4}, {5, 4}, {4, 4}, {3, 4}}},
    // Diagonal targets: the first direction until its row or column is
    // reached, then the case of the square changes.
    {"down_then_right", {0, 0}, {2, 2}, {}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
    {"right_then_up", {0, 8}, {2, 6}, {}, {{0, 8}, {1, 8}, {2, 8}, {2, 7}}},
    {"up_then_left", {8, 8}, {6, 6}, {}, {{8, 8}, {8, 7}, {8, 6}, {7, 6}}},
    {"left_then_down", {8, 0}, {6, 2}, {}, {{8, 0}, {7, 0}, {6, 0}, {6, 1}}},
    // A figure below: down is blocked, right comes next, and from there the
    // square lies right of the target, so the left-first order takes over.
    {"detour_counter_clockwise", {4, 4}, {4, 6}, {{4, 5}},
     {{4, 4}, {5, 4}, {5, 5}, {5, 6}}},
    // (1, 1) is a pocket: the search goes in, finds nothing, and goes on
    // from where it came.
    {"dead_end_then_around", {0, 0}, {2, 0}, {{1, 0}, {2, 1}, {1, 2}},
     {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {2, 2}, {3, 2}, {3, 1}, {3, 0}}},
    {"target_next_to_the_figure", {3, 3}, {4, 3}, {}, {{3, 3}}},
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, SilentSearchVisitsInOrderAndMarks) {
  const SearchCase& c = GetParam();
  fresh_machine();
  board_with(c.walls);
  Watch w(watch_silent);
  fill(c.from.first, c.from.second, c.to.first, c.to.second);
  EXPECT_EQ(yyy, 1);
  EXPECT_EQ(seen, c.visits);
  // Every visited square and nothing else holds the visit mark.
  Squares sorted = c.visits;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(marked(-3), sorted);
  EXPECT_EQ(tabela[c.to.first][c.to.second], -1);
  // The silent search neither sounds nor waits.
  EXPECT_TRUE(sound_log().empty());
}

TEST_P(Search, TraceShowsTheSameSquaresWithOneClickEach) {
  const SearchCase& c = GetParam();
  fresh_machine();
  sunet = 1;
  board_with(c.walls);
  const std::vector<uint8_t> before = screen_copy();
  Watch w(watch_trace);
  const uint64_t t0 = headless_now_ms();
  fill1(c.from.first, c.from.second, c.to.first, c.to.second);
  const uint64_t took = headless_now_ms() - t0;
  EXPECT_EQ(yyy, 1);
  EXPECT_EQ(seen, c.visits);
  for (size_t n = 0; n < seen.size(); n++) {
    EXPECT_TRUE(seen_cyan[n]) << "no cyan figure on visit " << n;
    EXPECT_TRUE(previous_clear[n]) << "the square before visit " << n << " was not emptied";
  }
  // The last square is emptied too, the target is never drawn, and the
  // whole board area looks as before.
  EXPECT_EQ(board_pixels(3), 0);
  EXPECT_TRUE(screen_copy() == before);

  // One 30 Hz click of 30 ms per visited square, 70 ms apart (click and
  // pause), and nothing else.
  std::vector<Tone> t = tones();
  ASSERT_EQ(t.size(), c.visits.size());
  for (size_t n = 0; n < t.size(); n++) {
    EXPECT_EQ(t[n].hz, 30);
    EXPECT_EQ(t[n].length_ms, 30);
    if (n > 0) {
      EXPECT_GE(t[n].start_ms - t[n - 1].start_ms, 70);
      EXPECT_LE(t[n].start_ms - t[n - 1].start_ms, 71);
    }
  }
  EXPECT_GE(took, 70 * c.visits.size());
  EXPECT_LE(took, 70 * c.visits.size() + 5);
}

INSTANTIATE_TEST_SUITE_P(Orders, Search, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

// A target walled in by two figures: the search tries every other vacant
// square and never reaches it.
TEST(SearchClosedOff, VisitsEveryOtherVacantSquareAndFails) {
  fresh_machine();
  board_with({{7, 8}, {8, 7}});
  Watch w(watch_silent);
  fill(0, 0, 8, 8);
  EXPECT_EQ(yyy, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), Square(0, 0));
  EXPECT_EQ(seen.size(), 78u);
  Squares sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a square visited twice";
  EXPECT_EQ(marked(-3), sorted);
  EXPECT_EQ(tabela[8][8], -1);
}

// Once the target is met, the visits still pending end at once: nothing
// more is marked.
TEST(SearchClosedOff, ReachedTargetStopsEveryPendingVisit) {
  fresh_machine();
  board_with({});
  yyy = 1;
  Watch w(watch_silent);
  fill(0, 0, 8, 8);
  fill1(0, 0, 8, 8);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(marked(-3).empty());
  EXPECT_TRUE(sound_log().empty());
}

// ---------------------------------------------------------------------------
// One click during the selection, joc1. The click position is in xm, ym.

void click_square(int i, int j) {
  xm = 33 * i + 304;
  ym = 33 * j + 100;
}

TEST(Click, MovesAlongTheTraceAndEmptiesTheOldSquare) {
  fresh_machine();
  sunet = 1;
  board_with({{1, 0}, {2, 1}, {1, 2}});
  tabela[0][0] = 4;   // the selected figure, red
  redraw_board();
  selectat = 1;
  click_square(2, 0);
  Watch w(watch_silent);   // fill and fill1 both report here
  const uint64_t t0 = headless_now_ms();
  EXPECT_EQ(joc1(0, 0), 1);
  const uint64_t took = headless_now_ms() - t0;

  // The silent search and the trace visit the same 11 squares in the same
  // order; the trace starts on the figure's own square.
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 11, seen.begin() + 11));
  EXPECT_EQ(seen[11], Square(0, 0));

  EXPECT_EQ(tabela[2][0], 4);
  EXPECT_EQ(tabela[0][0], -1);
  EXPECT_TRUE(marked(-3).empty());
  EXPECT_EQ(yyy, 0);
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(iesire, 0);
  EXPECT_TRUE(square_cleared(0, 0));
  EXPECT_GT(pixels_on_square(2, 0, figure_color(4)), 200);
  EXPECT_EQ(board_pixels(3), 0);
  EXPECT_EQ(tones_at(30).size(), 11u);
  EXPECT_TRUE(tones_at(1000).empty());
  EXPECT_GE(took, 11u * 70);
}

TEST(Click, WhiteFigureMovesLikeAnyOther) {
  fresh_machine();
  board_with({});
  tabela[5][5] = 7;
  redraw_board();
  click_square(5, 8);
  EXPECT_EQ(joc1(5, 5), 1);
  EXPECT_EQ(tabela[5][8], 7);
  EXPECT_EQ(tabela[5][5], -1);
  EXPECT_GT(pixels_on_square(5, 8, 15), 200);
}

// Refusals: one beep of 1000 Hz for 50 ms, no trace, nothing changed, the
// figure still selected.
struct RefusalCase {
  const char* name;
  Squares walls;
  int16_t target_value;   // what the clicked square holds (-1 vacant)
  Square target;
};

const RefusalCase kRefusals[] = {
    {"onto_a_colored_figure", {}, 2, {6, 6}},
    {"onto_a_white_figure", {}, 7, {6, 6}},
    {"onto_a_black_figure", {}, 8, {6, 6}},
    {"to_a_square_walled_in", {{7, 8}, {8, 7}}, -1, {8, 8}},
    {"from_a_figure_walled_in", {{1, 0}, {0, 1}}, -1, {5, 5}},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, BeepsOnceAndChangesNothing) {
  const RefusalCase& c = GetParam();
  fresh_machine();
  sunet = 1;
  board_with(c.walls);
  tabela[0][0] = 3;
  tabela[c.target.first][c.target.second] = c.target_value;
  redraw_board();
  int16_t board_before[9][9];
  std::copy(&tabela[0][0], &tabela[0][0] + 81, &board_before[0][0]);
  const std::vector<uint8_t> screen_before = screen_copy();
  selectat = 1;
  click_square(c.target.first, c.target.second);
  Watch w(watch_silent);
  EXPECT_EQ(joc1(0, 0), 0);
  EXPECT_TRUE(std::equal(&tabela[0][0], &tabela[0][0] + 81, &board_before[0][0]));
  EXPECT_TRUE(screen_copy() == screen_before);
  EXPECT_EQ(selectat, 1);
  EXPECT_EQ(iesire, 1);
  EXPECT_EQ(yyy, 0);
  std::vector<Tone> t = tones();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].hz, 1000);
  EXPECT_EQ(t[0].length_ms, 50);
  // A closed-off target is answered by the silent search alone.
  for (const Square& s : seen) EXPECT_NE(tabela[s.first][s.second], -3);
}

INSTANTIATE_TEST_SUITE_P(Targets, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Click, OnTheSelectedFigureReleasesItWithEyesOpen) {
  fresh_machine();
  board_with({});
  tabela[8][8] = 1;
  redraw_board();
  // The blink has shut the eyes.
  setcolor(0);
  setfillstyle(1, 0);
  fillellipse(33 * 8 + 300, 33 * 8 + 99, 2, 2);
  fillellipse(33 * 8 + 310, 33 * 8 + 99, 2, 2);
  ASSERT_EQ(getpixel(33 * 8 + 300, 33 * 8 + 99), 0u);
  selectat = 1;
  click_square(8, 8);
  EXPECT_EQ(joc1(8, 8), 0);
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(iesire, 0);
  EXPECT_EQ(tabela[8][8], 1);
  for (int dx : {-1, 0, 1})
    for (int dy : {-1, 0, 1}) {
      EXPECT_EQ(getpixel(33 * 8 + 300 + dx, 33 * 8 + 99 + dy), 15u);
      EXPECT_EQ(getpixel(33 * 8 + 310 + dx, 33 * 8 + 99 + dy), 15u);
    }
  EXPECT_TRUE(sound_log().empty());
}

// ---------------------------------------------------------------------------
// The selection loop, joc, fed by scripted input. It starts as the main loop
// calls it: the left button has just been seen down at (xm, ym).

void start_selection_at(int i, int j, const std::string& script) {
  dos::mouse_reset();
  dos::mouse_xrange(0, 630);
  dos::mouse_yrange(0, 465);
  ASSERT_EQ(headless_script("move " + std::to_string(33 * i + 304) + " " +
                            std::to_string(33 * j + 100) + "\n" + script),
            0);
  read_mouse();
  joc();
}

// Reads the mouse until the rest of the script has been carried out.
void drain_script(void) {
  for (int n = 0; n < 100000 && !headless_script_done(); n++) read_mouse();
}

TEST(Selection, ClickOnATargetMovesTheFigure) {
  fresh_machine();
  sunet = 1;
  board_with({});
  tabela[2][2] = 5;
  redraw_board();
  start_selection_at(2, 2, "down\nwait 50\nup\nwait 500\nclick 403 232\n");
  EXPECT_EQ(tabela[2][2], -1);
  EXPECT_EQ(tabela[3][4], 5);
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(iesire, 1);
  EXPECT_EQ(yyy, 0);
  EXPECT_TRUE(marked(-3).empty());
  // From (2, 2) to (3, 4): down, down, then right onto the target.
  EXPECT_EQ(tones_at(30).size(), 3u);
  EXPECT_TRUE(tones_at(1000).empty());
}

// A pointer sent off the board during the selection stays on its edge: the
// press lands on the corner square, which holds the selected figure, and
// lets it go. Afterwards the pointer has the whole screen again.
struct EdgeCase {
  const char* name;
  Square figure;
  int move_x, move_y;
  int edge_x, edge_y;
};

const EdgeCase kEdges[] = {
    {"top_left", {0, 0}, 0, 0, 289, 85},
    {"bottom_right", {8, 8}, 639, 479, 584, 380},
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class Confined : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Confined, PointerStaysOnTheBoardWhileSelected) {
  const EdgeCase& c = GetParam();
  fresh_machine();
  board_with({});
  tabela[c.figure.first][c.figure.second] = 2;
  redraw_board();
  start_selection_at(c.figure.first, c.figure.second,
                     "wait 400\nmove " + std::to_string(c.move_x) + " " + std::to_string(c.move_y) +
                         "\nwait 100\ndown\nwait 50\nup\nwait 400\nmove 639 479\n");
  EXPECT_EQ(xm, c.edge_x);
  EXPECT_EQ(ym, c.edge_y);
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(tabela[c.figure.first][c.figure.second], 2);
  drain_script();
  EXPECT_EQ(pointer_x(), 630);
  EXPECT_EQ(pointer_y(), 465);
}

INSTANTIATE_TEST_SUITE_P(Corners, Confined, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, VacantOrBlackSquareIsRefused) {
  for (int16_t v : {-1, 8}) {
    fresh_machine();
    sunet = 1;
    board_with({});
    tabela[4][4] = v;
    redraw_board();
    const uint64_t t0 = headless_now_ms();
    start_selection_at(4, 4, "");
    EXPECT_EQ(selectat, 0) << v;
    EXPECT_EQ(tabela[4][4], v);
    std::vector<Tone> t = tones();
    ASSERT_EQ(t.size(), 1u) << v;
    EXPECT_EQ(t[0].hz, 1000);
    EXPECT_EQ(t[0].length_ms, 50);
    // The 200 ms wait, the beep and no selection loop.
    EXPECT_LE(headless_now_ms() - t0, 260u);
  }
}

// A press held past the 200 ms wait is seen again on the same square and
// lets the figure go at once.
TEST(Selection, PressHeldTooLongReleasesTheFigure) {
  fresh_machine();
  board_with({});
  tabela[6][1] = 0;
  redraw_board();
  start_selection_at(6, 1, "down\nwait 400\nup\n");
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(tabela[6][1], 0);
  EXPECT_LE(headless_now_ms(), 450u);
}

// A figure with no vacant neighbour can be selected; every target beeps,
// occupied or not, until the figure is let go. The figure blinks meanwhile.
TEST(Selection, SurroundedFigureBeepsAtEveryTarget) {
  fresh_machine();
  sunet = 1;
  board_with({{3, 2}, {5, 2}, {4, 1}, {4, 3}});
  tabela[4][2] = 6;
  redraw_board();
  const int16_t fx = 33 * 4 + 304, fy = 33 * 2 + 100;
  start_selection_at(4, 2,
                     "down\nwait 50\nup\nwait 500\n"
                     "click 304 100\nwait 500\n"      // vacant, closed off
                     "click 337 100\nwait 500\n"      // vacant, closed off
                     "click 403 166\nwait 2500\n"     // a figure
                     "click " + std::to_string(fx) + " " + std::to_string(fy) + "\n");
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(tabela[4][2], 6);
  EXPECT_EQ(tabela[0][0], -1);
  EXPECT_EQ(tones_at(1000).size(), 3u);
  EXPECT_TRUE(tones_at(30).empty());
  // The clock ticked during the selection and made the figure blink.
  EXPECT_FALSE(tones_at(40).empty());
  // Released with the eyes open.
  EXPECT_EQ(getpixel(33 * 4 + 300, 33 * 2 + 99), 15u);
  EXPECT_EQ(getpixel(33 * 4 + 310, 33 * 2 + 99), 15u);
}

// The release repaints the eyes open, outlined in black whatever the last
// drawing left as the drawing color: a bottom button's light red letter, a
// window's yellow text.
TEST(Click, ReleaseOutlinesTheEyesInBlackWhateverWasDrawnLast) {
  for (int left : {12, 14, 0}) {
    fresh_machine();
    board_with({});
    tabela[3][5] = 2;
    redraw_board();
    setcolor(left);
    selectat = 1;
    click_square(3, 5);
    EXPECT_EQ(joc1(3, 5), 0);
    // The eyes' rings, left and right of each eye, and nothing of the
    // color left behind anywhere on the square.
    for (int eye : {33 * 3 + 300, 33 * 3 + 310})
      for (int dx : {-2, 2}) EXPECT_EQ(getpixel(eye + dx, 33 * 5 + 99), 0u) << "left " << left;
    if (left != 0) {
      EXPECT_EQ(count_color(33 * 3 + 290, 33 * 5 + 88, 33 * 3 + 318, 33 * 5 + 116, left), 0);
    }
  }
}

// Every pixel of a square's light grey face selects that square: the face
// reaches from x = 290 + 33i, y = 87 + 33j to the black grid lines at
// x = 321 + 33i, y = 118 + 33j, which count with the square after them.
struct PixelCase {
  int x, y;
  Square square;
};

const PixelCase kPixels[] = {
    {289, 85, {0, 0}},      // the board's first pixel
    {320, 117, {0, 0}},     // the bottom right of the first face
    {321, 118, {1, 1}},     // the black grid lines' crossing
    {290 + 33 * 4, 87 + 33 * 4, {4, 4}},
    {320 + 33 * 4, 117 + 33 * 4, {4, 4}},
    {305 + 33 * 2, 117 + 33 * 6, {2, 6}},    // the face's bottom row
    {320 + 33 * 7, 116 + 33 * 7, {7, 7}},
    {584, 380, {8, 8}},     // the pointer's last place while selected
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.x << "_" << c.y; }

class SquareUnderPointer : public ::testing::TestWithParam<PixelCase> {};

// A figure on the square and none below it: a press on the square's face
// selects the square's own figure (a press taken for the vacant square
// below would beep), and a second press on the same pixel lets it go.
TEST_P(SquareUnderPointer, PressOnAFaceSelectsThatSquare) {
  const PixelCase& c = GetParam();
  fresh_machine();
  sunet = 1;
  board_with({});
  const int i = c.square.first, j = c.square.second;
  tabela[i][j] = 4;
  redraw_board();
  dos::mouse_reset();
  const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
  ASSERT_EQ(headless_script("move " + at + "\nwait 400\nclick " + at + "\n"), 0);
  read_mouse();
  ASSERT_EQ(xm, c.x);
  ASSERT_EQ(ym, c.y);
  joc();
  EXPECT_TRUE(tones_at(1000).empty()) << "a refusal: the press was taken for another square";
  EXPECT_EQ(selectat, 0);
  EXPECT_EQ(tabela[i][j], 4);
  // The figure was selected: the selection loop ran until the second press.
  EXPECT_GE(headless_now_ms(), 400u);
}

INSTANTIATE_TEST_SUITE_P(Faces, SquareUnderPointer, ::testing::ValuesIn(kPixels),
                         [](const auto& info) {
                           return "x" + std::to_string(info.param.x) + "_y" +
                                  std::to_string(info.param.y);
                         });

}  // namespace
