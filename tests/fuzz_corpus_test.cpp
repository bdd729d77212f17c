// SPDX-License-Identifier: MIT
// The fuzzers' corpus, replayed in every build (the fuzzers themselves are
// built by clang only): each score file through the codec's properties,
// each play input through a whole run of the program under the invariant
// checker. An input that once found a fault stays in the corpus and is
// named below with what it broke.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay.h"
#include "file_checks.h"
#include "fuzz_play.h"
#include "invariants.h"
#include "score_check.h"
#include "support.h"

namespace {

const std::string corpus = std::string(MIBO_SOURCE_DIR) + "/tests/fuzz/corpus/";

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void hang(void) {
  std::fprintf(stderr, "the program did not end when asked to\n");
  std::exit(1);
}

FuzzPlayResult play(const std::string& bytes, const std::string& dir) {
  return fuzz_play(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dir, hang);
}

TEST(FuzzCorpus, EveryScoreFileKeepsTheCodecsProperties) {
  std::vector<std::string> names = files_in(corpus + "score");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::string b = bytes_of(corpus + "score/" + name);
    EXPECT_EQ(score_bytes_check(reinterpret_cast<const uint8_t*>(b.data()), b.size()), "") << name;
  }
}

TEST(FuzzCorpus, EveryRecordingAndConfigInputKeepsItsReadersBounds) {
  for (const char* kind : {"recording", "config"}) {
    std::vector<std::string> names = files_in(corpus + kind);
    ASSERT_FALSE(names.empty()) << kind;
    for (const std::string& name : names) {
      std::string b = bytes_of(corpus + kind + "/" + name);
      const uint8_t* d = reinterpret_cast<const uint8_t*>(b.data());
      std::string fault = std::string(kind) == "recording" ? recording_bytes_check(d, b.size())
                                                           : config_bytes_check(d, b.size());
      EXPECT_EQ(fault, "") << kind << "/" << name;
    }
  }
}

TEST(FuzzCorpus, EveryPlayInputRunsToItsEndKeepingEveryInvariant) {
  std::vector<std::string> names = files_in(corpus + "play");
  ASSERT_FALSE(names.empty());
  TempDir dir;
  uint64_t main_loop = 0, moves = 0;
  for (const std::string& name : names) {
    FuzzPlayResult r = play(bytes_of(corpus + "play/" + name), dir.path());
    EXPECT_TRUE(r.status == 0 || r.status == 1) << name << " ended with " << r.status;
    for (const std::string& f : invariants::failures()) ADD_FAILURE() << name << ": " << f;
    main_loop += invariants::counts().main_loop;
    moves += invariants::counts().moves;
  }
  // The corpus reaches the game, not just its start.
  EXPECT_GT(main_loop, 100u);
  EXPECT_GT(moves, 50u);
}

// The driver itself: what the bytes make the machine do.
TEST(FuzzPlay, NoInputStartsTheGameAndEndsItWhenAsked) {
  TempDir dir;
  FuzzPlayResult r = play("", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.actions, 0u);
  EXPECT_FALSE(r.capped);
  EXPECT_TRUE(invariants::failures().empty());
  EXPECT_GT(invariants::counts().main_loop, 0u);
}

TEST(FuzzPlay, AScoreFileWithoutItsSignatureEndsTheProgramWithItsStatus) {
  TempDir dir;
  // Flags: the score file from the input, 3 bytes of it.
  FuzzPlayResult r = play(std::string("\x02\x03" "abc", 5), dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(invariants::counts().main_loop, 0u);
}

TEST(FuzzPlay, ALongWaitIsCutAtTheCapAndTheProgramStillEnds) {
  TempDir dir;
  // A script wait of 100000000 ms, the most mibo-script takes: the main
  // loop would poll for a day.
  std::string in = std::string("\x00\x05\x00", 3);
  uint64_t ms = 100000000;
  for (int k = 0; k < 8; k++) in += (char)(ms >> (8 * k) & 0xFF);
  FuzzPlayResult r = play(in, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.capped);
  EXPECT_LT(r.polls, 100000u);
  EXPECT_TRUE(invariants::failures().empty());
}

TEST(FuzzPlay, TheAutomaticPlayersStretchesPlayWholeGamesWithNames) {
  TempDir dir;
  std::string in(1, '\0');
  for (int k = 0; k < 6; k++) in += std::string("\x0c\x3f", 2);
  FuzzPlayResult r = play(in, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(invariants::failures().empty());
  EXPECT_GT(autoplay::counts().moves, 60u);
  EXPECT_GE(invariants::counts().new_games, 2u);
  EXPECT_GT(invariants::counts().saves, 0u);
}

}  // namespace
