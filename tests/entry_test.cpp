// SPDX-License-Identifier: MIT
// The Top-10 entry: which place a score takes and how long Quit takes to
// get there, the name editor's keys, its blinking insertion mark, the
// window it runs in and a save that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "backend/headless/headless.h"
#include "scores/entry.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

// Every test runs in a folder of its own, since the entry saves
// "score.dat" in the current directory, with the sound on so that every
// beep shows in the log.
class Entry : public ::testing::Test {
 protected:
  TempDir dir{TempDir::enter};
  void SetUp() override {
    fresh_machine();
    sunet = 1;
  }

  void table(const std::vector<int16_t>& scores) {
    for (int k = 0; k < 10; k++) {
      std::snprintf(nume[k], sizeof nume[k], "player%02d  ", k);
      pct[k] = scores[k];
    }
  }
};

// The check for a place, through Quit.
struct PlaceCase {
  const char* what;
  std::vector<int16_t> scores;
  int16_t scor;
  int place;   // -1: no entry
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class Places : public Entry, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Places, QuitFindsThePlaceAndWaitsForIt) {
  const PlaceCase& c = GetParam();
  table(c.scores);
  scor = c.scor;
  char before[10][11];
  std::memcpy(before, nume, sizeof before);
  ASSERT_EQ(headless_script("type Newbie\nkey enter\n"), 0);

  // The first pause of the editor comes right after its window is drawn.
  WaitSpy spy(platform_backend());
  long window_at = -1;
  uint64_t t0 = headless_now_ms();
  spy.on_wait = [&](uint64_t now, uint64_t len) {
    if (len == 50 && window_at < 0) window_at = (long)(now - t0);
  };
  platform_use(&spy);
  iesiree();
  platform_use(spy.inner);
  uint64_t took = headless_now_ms() - t0;

  EXPECT_EQ(iesire, 0);   // Quit ends the main loop in every case
  if (c.place < 0) {
    EXPECT_EQ(window_at, -1);
    EXPECT_LE(took, 2u);
    for (int k = 0; k < 10; k++) {
      EXPECT_EQ(pct[k], c.scores[k]) << k;
      EXPECT_STREQ(nume[k], before[k]) << k;
    }
    struct stat st;
    EXPECT_NE(stat("score.dat", &st), 0) << "nothing to save, nothing saved";
    return;
  }
  EXPECT_GE(window_at, 500 * c.place);
  EXPECT_LE(window_at, 500 * c.place + 3);
  for (int k = 0; k < 10; k++) {
    if (k < c.place) {
      EXPECT_EQ(pct[k], c.scores[k]) << k;
      EXPECT_STREQ(nume[k], before[k]) << k;
    } else if (k == c.place) {
      EXPECT_EQ(pct[k], c.scor) << k;
      EXPECT_STREQ(nume[k], "Newbie    ") << k;
    } else {
      // Moved one down; the old tenth is gone.
      EXPECT_EQ(pct[k], c.scores[k - 1]) << k;
      EXPECT_STREQ(nume[k], before[k - 1]) << k;
    }
  }
  // What is on disk is the table in memory.
  char saved_names[10][11];
  int16_t saved_scores[10];
  std::memcpy(saved_names, nume, sizeof saved_names);
  std::memcpy(saved_scores, pct, sizeof saved_scores);
  std::memset(nume, 0, sizeof nume);
  std::memset(pct, 0, sizeof pct);
  ASSERT_EQ(fisi(1), 0);
  for (int k = 0; k < 10; k++) {
    EXPECT_STREQ(nume[k], saved_names[k]) << k;
    EXPECT_EQ(pct[k], saved_scores[k]) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entry, Places,
    ::testing::Values(
        PlaceCase{"equal_to_the_tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 10, -1},
        PlaceCase{"below_the_tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 3, -1},
        PlaceCase{"zero_on_an_empty_table", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
        PlaceCase{"above_the_best", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 500, 0},
        PlaceCase{"equal_to_the_best", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 100, 1},
        PlaceCase{"ties_go_below", {50, 40, 40, 30, 20, 10, 5, 3, 2, 1}, 40, 3},
        PlaceCase{"tenth_place_only", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 11, 9},
        PlaceCase{"one_on_an_empty_table", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        PlaceCase{"highest_score", {32766, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 32767, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.what); });

// The name editor, fed through the Top-10 entry at the first place.
struct NameCase {
  const char* what;
  const char* keys;      // script lines
  const char* name;      // as stored, ten characters
  int beeps_2000;        // Backspace at the start, a character into a full field
  int beeps_1000;        // Enter on an empty name
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class Names : public Entry, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, KeysMakeTheName) {
  const NameCase& c = GetParam();
  table({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  scor = 77;
  ASSERT_EQ(headless_script(c.keys), 0);
  topn(0);
  EXPECT_EQ(std::string(bb), c.name);
  EXPECT_EQ(std::string(nume[0]), c.name);
  EXPECT_EQ(std::strlen(bb), 10u);
  EXPECT_EQ(pct[0], 77);
  EXPECT_EQ(count_started(2000), c.beeps_2000);
  EXPECT_EQ(count_started(1000), c.beeps_1000);
  EXPECT_EQ(iesire, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Entry, Names,
    ::testing::Values(
        NameCase{"two_letters", "type ab\nkey enter", "ab        ", 0, 0},
        NameCase{"ten_letters", "type Abcdefghij\nkey enter", "Abcdefghij", 0, 0},
        NameCase{"eleventh_replaces_tenth", "type abcdefghijk\nkey enter", "abcdefghik", 1, 0},
        NameCase{"twelve_letters", "type abcdefghijkl\nkey enter", "abcdefghil", 2, 0},
        NameCase{"backspace_at_start", "key backspace\ntype ab\nkey enter", "ab        ", 1, 0},
        NameCase{"backspace_removes_last", "type abc\nkey backspace\ntype d\nkey enter",
                 "abd       ", 0, 0},
        NameCase{"backspace_past_start", "type a\nkey backspace backspace\ntype b\nkey enter",
                 "b         ", 1, 0},
        NameCase{"backspace_in_full_field", "type abcdefghij\nkey backspace\ntype Z\nkey enter",
                 "abcdefghiZ", 0, 0},
        NameCase{"enter_on_empty_name", "key enter\ntype x\nkey enter", "x         ", 0, 1},
        NameCase{"emptied_by_backspace", "type a\nkey backspace enter\ntype y\nkey enter",
                 "y         ", 0, 1},
        NameCase{"function_key_cuts", "type ab\nkey f1\ntype cd\nkey enter", "ab        ", 0, 0},
        NameCase{"function_key_first", "key f1\ntype ab\nkey enter\ntype z\nkey enter",
                 "z         ", 0, 1},
        NameCase{"esc_and_tab_are_characters", "key esc tab\ntype a\nkey enter",
                 "\x1b\x09" "a       ", 0, 0},
        NameCase{"space_and_arrow", "key space up\ntype q\nkey enter", " \xe0q       ", 0, 0},
        NameCase{"spaces_only", "key space space\nkey enter", "          ", 0, 0}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.what); });

// The field and its insertion mark as the editor leaves them at each of
// its pauses.
struct Pass {
  long t;
  bool mark_at[11];    // both mark lines in color 4 under character cell n
  bool field_clear;    // nothing but the light grey face and a mark
};

const int16_t X1 = 400, Y1 = 150, X2 = 490, Y2 = 160;

Pass look_at_field(long t) {
  Pass p;
  p.t = t;
  for (int n = 0; n <= 10; n++) {
    bool on = true;
    for (int x = X1 + 8 * n + 1; x <= X1 + 8 * n + 7; x++)
      for (int y : {Y1 + 8, Y1 + 9}) on = on && getpixel(x, y) == 4;
    p.mark_at[n] = on;
  }
  p.field_clear = true;
  for (int y = Y1; y <= Y2; y++)
    for (int x = X1; x <= X2; x++)
      if (getpixel(x, y) != 7 && !(y >= Y1 + 8 && y <= Y1 + 9)) p.field_clear = false;
  return p;
}

std::vector<Pass> run_editor(const char* keys) {
  std::vector<Pass> passes;
  EXPECT_EQ(headless_script(keys), 0);
  WaitSpy spy(platform_backend());
  spy.on_wait = [&](uint64_t now, uint64_t len) {
    if (len == 50) passes.push_back(look_at_field((long)now));
  };
  platform_use(&spy);
  intro(X1, Y1, X2, Y2, 10, 7);
  platform_use(spy.inner);
  return passes;
}

// Three passes shown, three hidden, a pause of 50 ms each: a blink period
// of about 300 ms.
TEST_F(Entry, InsertionMarkBlinks) {
  std::vector<Pass> passes = run_editor("wait 1000\ntype a\nkey enter\n");
  ASSERT_GE(passes.size(), 18u);
  for (size_t k = 0; k < 18; k++) {
    bool shown = (k % 6) >= 2 && (k % 6) <= 4;
    EXPECT_EQ(passes[k].mark_at[0], shown) << "pass " << k + 1;
    for (int n = 1; n <= 10; n++) EXPECT_FALSE(passes[k].mark_at[n]) << k << " " << n;
    EXPECT_TRUE(passes[k].field_clear) << k;
    if (k > 0) {
      EXPECT_GE(passes[k].t - passes[k - 1].t, 50) << k;
      EXPECT_LE(passes[k].t - passes[k - 1].t, 51) << k;
    }
  }
  EXPECT_STREQ(bb, "a         ");
  EXPECT_EQ(iesire, 1);
}

TEST_F(Entry, TypingMovesTheMarkAndClearsIt) {
  // Keys at a pass where the mark is up: the field is cleared and the text
  // drawn, the counter goes on and draws the mark one cell further on.
  std::vector<Pass> passes = run_editor("wait 120\ntype ab\nwait 1000\nkey enter\n");
  // Find the pass after "b": from then on the mark belongs under cell 2.
  size_t k = 0;
  while (k < passes.size() && passes[k].t < 260) k++;
  ASSERT_LT(k + 6, passes.size());
  bool any_at_2 = false;
  for (size_t n = k; n < k + 6; n++) {
    EXPECT_FALSE(passes[n].mark_at[0]) << n;
    EXPECT_FALSE(passes[n].mark_at[1]) << n;
    any_at_2 = any_at_2 || passes[n].mark_at[2];
  }
  EXPECT_TRUE(any_at_2);
  EXPECT_STREQ(bb, "ab        ");
}

// A full field has no mark and no pause: the editor polls without waiting.
TEST_F(Entry, FullFieldHasNoMarkAndNoPause) {
  uint64_t t0 = headless_now_ms();
  std::vector<Pass> passes = run_editor("type abcdefghij\nwait 600\nkey enter\n");
  // One pause for each of the first nine characters, none after the tenth.
  EXPECT_EQ(passes.size(), 9u);
  uint64_t took = headless_now_ms() - t0;
  EXPECT_GE(took, 600u);
  EXPECT_LE(took, 602u);
  for (int n = 0; n <= 10; n++) EXPECT_FALSE(look_at_field(0).mark_at[n]) << n;
  EXPECT_TRUE(text_at(X1, Y1 + 2, "abcdefghij", 4));
}

// A function key stores the character 0: the field shows what came before
// it, while the mark moves on past the hidden characters.
TEST_F(Entry, FunctionKeyCutsTheShownName) {
  std::vector<Pass> passes = run_editor("type ab\nkey f5\ntype c\nwait 800\nkey enter\n");
  ASSERT_GT(passes.size(), 12u);
  bool mark_at_4 = false;
  for (size_t k = 6; k < passes.size(); k++) mark_at_4 = mark_at_4 || passes[k].mark_at[4];
  EXPECT_TRUE(mark_at_4);
  EXPECT_TRUE(text_at(X1, Y1 + 2, "ab", 4, 7));
  EXPECT_EQ(count_color(X1 + 16, Y1, X2, Y1 + 7, 4), 0);
  EXPECT_STREQ(bb, "ab        ");
}

// The Top 10 window of the entry, caught at the editor's first pause.
TEST_F(Entry, WindowShowsTheListWithTheNewScore) {
  table({900, 800, 700, 600, 500, 400, 300, 200, 100, 50});
  scor = 650;
  dos::mouse_reset();
  dos::mouse_show();
  input_mouse_at(120, 60);
  ASSERT_EQ(headless_script("wait 200\nmove 500 400\nwait 10\ntype Q\nkey enter\n"), 0);
  std::vector<uint8_t> seen;
  WaitSpy spy(platform_backend());
  spy.on_wait = [&](uint64_t, uint64_t len) {
    if (len == 50 && seen.empty()) seen = screen_copy();
  };
  platform_use(&spy);
  topn(3);
  platform_use(spy.inner);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(text_at(seen, 410, 105, "TOP 10", 4, 7));
  const char* names[10] = {"player00  ", "player01  ", "player02  ", nullptr, "player03  ",
                           "player04  ", "player05  ", "player06  ", "player07  ", "player08  "};
  const char* scores[10] = {"900", "800", "700", "650", "600", "500", "400", "300", "200", "100"};
  for (int k = 0; k < 10; k++) {
    int y = 150 + 15 * k;
    if (names[k] != nullptr) {
      EXPECT_TRUE(text_at(seen, 400, y, names[k], 4, 7)) << k;
    }
    EXPECT_TRUE(text_right_of(seen, 530, y, scores[k], 4, 7)) << k;
    EXPECT_TRUE(text_right_of(seen, 360, y, std::to_string(k + 1).c_str(), 4, 7)) << k;
  }
  // Row 3's name is cleared for the editor, the score beside it stays.
  for (int y = 195; y <= 205; y++)
    for (int x = 400; x <= 490; x++)
      if (y < 203 || y > 204) {
        EXPECT_EQ(pixel(seen, x, y), 7) << x << "," << y;
      }
  // The sunken list panel inside the dialog.
  EXPECT_EQ(pixel(seen, 331, 200), 8);
  EXPECT_EQ(pixel(seen, 544, 200), 15);
  EXPECT_EQ(pixel(seen, 320, 200), 7);

  // Afterwards the window is gone and the pointer stands where it stood
  // before the entry, though the mouse moved meanwhile.
  EXPECT_EQ(count_color(286, 82, 588, 384, 4), 0);
  EXPECT_TRUE(pointer_visible());
  EXPECT_EQ(pointer_x(), 120);
  EXPECT_EQ(pointer_y(), 60);
  EXPECT_STREQ(nume[3], "Q         ");
  EXPECT_STREQ(nume[4], "player03  ");
  EXPECT_EQ(pct[9], 100);
}

// A save that fails shows the error window for five seconds; the entry
// stays in memory and the game goes on.
TEST_F(Entry, FailedSaveShowsTheErrorAndKeepsTheEntry) {
  table({900, 800, 700, 600, 500, 400, 300, 200, 100, 50});
  ASSERT_EQ(mkdir("score.dat", 0755), 0);
  scor = 1000;
  ASSERT_EQ(headless_script("type Winner\nkey enter\n"), 0);
  bool error_shown = false;
  WaitSpy spy(platform_backend());
  spy.on_wait = [&](uint64_t, uint64_t len) {
    if (len == 5000)
      error_shown = text_at(320, 240, "Cannot find file \"score.dat\" !", 14, 12);
  };
  platform_use(&spy);
  uint64_t t0 = headless_now_ms();
  iesiree();
  uint64_t took = headless_now_ms() - t0;
  platform_use(spy.inner);
  EXPECT_TRUE(error_shown);
  EXPECT_GE(took, 5600u);
  EXPECT_EQ(count_started(1500), 1);
  EXPECT_EQ(count_started(900), 1);
  EXPECT_STREQ(nume[0], "Winner    ");
  EXPECT_EQ(pct[0], 1000);
  EXPECT_EQ(pct[9], 100);
  EXPECT_EQ(iesire, 0);
  // The next entry saves the whole table once the folder is gone.
  ASSERT_EQ(rmdir("score.dat"), 0);
  iesire = 1;
  scor = 950;
  ASSERT_EQ(headless_script("type Second\nkey enter\n"), 0);
  iesiree();
  std::memset(pct, 0, sizeof pct);
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[0], 1000);
  EXPECT_EQ(pct[1], 950);
  EXPECT_STREQ(nume[1], "Second    ");
}

}  // namespace
