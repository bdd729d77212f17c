// SPDX-License-Identifier: MIT
// The merge of a save, on tables alone: which entries of the table in
// memory are new, and where they go in the table on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scores/scorecodec.h"

namespace {

using Entries = std::vector<std::pair<std::string, int16_t>>;

ScoreTable table(const Entries& e) {
  ScoreTable t;
  std::memset(&t, 0, sizeof t);
  for (size_t k = 0; k < 10 && k < e.size(); k++) {
    std::strncpy(t.names[k], e[k].first.c_str(), 10);
    t.scores[k] = e[k].second;
  }
  return t;
}

Entries entries(const ScoreTable& t) {
  Entries e;
  for (int k = 0; k < 10; k++) e.push_back({std::string(t.names[k], strnlen(t.names[k], 10)), t.scores[k]});
  return e;
}

// The table both copies started from.
const Entries start = {{"ana", 90}, {"bob", 80}, {"cid", 70}, {"dan", 60}, {"eve", 50},
                       {"fay", 40}, {"gus", 30}, {"hal", 20}, {"ian", 3},  {"jon", 2}};

// start with an entry put in at place p.
Entries with(Entries t, int p, const std::string& name, int16_t score) {
  t.insert(t.begin() + p, {name, score});
  t.pop_back();
  return t;
}

struct MergeCase {
  const char* what;
  bool has_base;
  Entries base, mine, disk, want;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, PutsTheNewEntriesIntoTheTableOnDisk) {
  const MergeCase& c = GetParam();
  ScoreTable base = table(c.base), mine = table(c.mine), disk = table(c.disk);
  score_merge(c.has_base ? &base : nullptr, mine, &disk);
  EXPECT_EQ(entries(disk), c.want);
}

const Entries alpha = with(start, 8, "Alpha", 5);
const Entries bravo = with(start, 8, "Bravo", 5);

INSTANTIATE_TEST_SUITE_P(
    ScoreMerge, Merge,
    ::testing::Values(
        // Two copies started from one table: the second save keeps the
        // first one's entry, and puts its own under the equal score.
        MergeCase{"another_copys_entry_stays", true, start, bravo, alpha,
                  with(alpha, 9, "Bravo", 5)},
        MergeCase{"nothing_new_keeps_the_disk", true, start, start, alpha, alpha},
        // Whatever else the disk holds, an entry is new only once.
        MergeCase{"the_disk_unchanged_gives_the_table_in_memory", true, start,
                  with(with(start, 0, "top", 500), 9, "low", 10), start,
                  with(with(start, 0, "top", 500), 9, "low", 10)},
        MergeCase{"under_an_equal_score", true, start, with(start, 2, "tie", 80),
                  with(start, 0, "new", 95), with(with(start, 0, "new", 95), 3, "tie", 80)},
        MergeCase{"equal_to_the_tenth_stays_out", true, start, with(start, 9, "tie", 3),
                  with(start, 8, "raised", 3), with(start, 8, "raised", 3)},
        MergeCase{"below_the_tenth_stays_out", true, start, with(start, 8, "five", 5),
                  with(with(start, 0, "x", 99), 0, "y", 99),
                  with(with(start, 0, "x", 99), 0, "y", 99)},
        // Two games of this copy with one score: the later one below.
        MergeCase{"new_entries_keep_their_order", true, start,
                  with(with(start, 3, "first", 65), 4, "second", 65),
                  with(start, 3, "other", 65),
                  with(with(with(start, 3, "other", 65), 4, "first", 65), 5, "second", 65)},
        // An entry held twice in memory and once in the base is new once.
        MergeCase{"counted_with_their_number", true, with(start, 1, "same", 85),
                  with(with(start, 1, "same", 85), 2, "same", 85), start,
                  with(start, 1, "same", 85)},
        // The same name with another score is another entry.
        MergeCase{"a_score_makes_the_entry", true, start, with(start, 4, "ana", 55), start,
                  with(start, 4, "ana", 55)},
        // Another copy saved the very same name and score: a game of its
        // own, entered under it.
        MergeCase{"the_same_entry_from_two_copies", true, start, with(start, 0, "win", 99),
                  with(start, 0, "win", 99), with(with(start, 0, "win", 99), 1, "win", 99)},
        // A copy that never read the file counts its whole table as new.
        MergeCase{"without_a_base_everything_is_new", false, {},
                  {{"p", 100}, {"q", 4}, {"", 0}, {"", 0}, {"", 0},
                   {"", 0},    {"", 0},  {"", 0}, {"", 0}, {"", 0}},
                  start, with(with(start, 0, "p", 100), 9, "q", 4)}),
    [](const ::testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.what); });

// Names compare as strings of at most 10 characters: what follows the end
// of a shorter name, or an 11th byte, makes no other entry.
TEST(ScoreMerge, NamesCompareUpToTheirEnd) {
  ScoreTable base = table(start), mine = table(start), disk = table(start);
  std::memset(base.names[3] + 4, 'x', 6);       // "dan\0xxxxxx"
  base.names[3][10] = 0;
  std::memcpy(mine.names[5], "fay\0\0\0\0\0\0\0", 10);
  mine.names[5][10] = 'z';
  score_merge(&base, mine, &disk);
  EXPECT_EQ(entries(disk), start);
}

// The merge is the Top-10 entry itself when nobody else saved: for every
// score a new entry could have, merging it into the unchanged disk gives
// the table the entry made in memory, which the save then writes as it is.
TEST(ScoreMerge, AloneItIsTheTop10Entry) {
  for (int16_t s = 0; s <= 100; s++) {
    Entries mine = start;
    if (s > start[9].second) {
      size_t p = 0;
      while (start[p].second >= s) p++;
      mine = with(start, (int)p, "new", s);
    }
    ScoreTable base = table(start), m = table(mine), disk = table(start);
    score_merge(&base, m, &disk);
    EXPECT_EQ(entries(disk), mine) << s;
  }
}

// Any length of bytes decodes without reading past the end, and only the
// signature fails.
TEST(ScoreCodec, ReadsOnlyTheBytesItIsGiven) {
  unsigned char good[SCORE_FILE_SIZE];
  ScoreTable t = table(start);
  score_encode(t.names, t.scores, good);
  for (size_t n = 0; n <= sizeof good; n++) {
    // A copy of exactly n bytes on the heap: AddressSanitizer stops a read
    // past them.
    std::vector<unsigned char> cut(good, good + n);
    ScoreTable out = table({});
    int r = score_decode(n ? cut.data() : nullptr, n, out.names, out.scores);
    EXPECT_EQ(r, n < 3 ? 2 : 0) << n;
    if (r == 0) {
      // The first score "   90" is bytes 13 to 17; the last name ends at 147.
      EXPECT_EQ(out.scores[0], n >= 18 ? 90 : n == 17 ? 9 : 0) << n;
      EXPECT_EQ((unsigned char)out.names[9][9], n > 147 ? 'n' : 0xFF) << n;
    }
  }
  for (int k = 0; k < 3; k++) {
    unsigned char bad[SCORE_FILE_SIZE];
    std::memcpy(bad, good, sizeof bad);
    bad[k] ^= 1;
    ScoreTable out = table({{"kept", 7}});
    EXPECT_EQ(score_decode(bad, sizeof bad, out.names, out.scores), 2) << k;
    EXPECT_STREQ(out.names[0], "kept");
    EXPECT_EQ(out.scores[0], 7);
  }
}

}  // namespace
