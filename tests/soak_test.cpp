// SPDX-License-Identifier: MIT
// The automatic player's games on the whole program, with the invariant
// checker on every poll and every save: a short soak (mibo-soak runs the
// long one).
#include <gtest/gtest.h>

#include "autoplay.h"
#include "invariants.h"
#include "soak_run.h"
#include "support.h"

TEST(Soak, TwentyGamesKeepEveryInvariant) {
  TempDir dir;
  SoakOptions o;
  o.games = 20;
  o.seed = 7;
  o.score_file = std::string(MIBO_SOURCE_DIR) + "/data/score.dat";
  o.dir = dir.path();
  SoakResult r = soak_run(o);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 0);
  for (const std::string& f : invariants::failures()) ADD_FAILURE() << f;

  const autoplay::Counts& p = autoplay::counts();
  const invariants::Counts& c = invariants::counts();
  EXPECT_EQ(p.games, 20u);
  EXPECT_TRUE(p.quit);
  // Every game was played and looked at: moves made and scored, the main
  // loop checked between them, a new board for each game and the first.
  EXPECT_GE(p.moves, 20u * 5);
  EXPECT_EQ(c.moves, p.moves);
  EXPECT_GT(c.main_loop, p.moves);
  EXPECT_GE(c.new_games, 21u);
  // The table that comes with the game is low enough for some of the
  // player's games, and each entry saved the file.
  EXPECT_GT(p.names, 0u);
  EXPECT_EQ(c.saves, p.names);
}
