// SPDX-License-Identifier: MIT
// One soak run: a fresh headless machine, the score file copied into a
// folder, the game played by the automatic player until it has finished
// the games asked for and quit, every poll and save checked on the way.
// Shared by mibo-soak and the soak test.
#pragma once
#include <cstdint>
#include <string>

struct SoakOptions {
  unsigned games = 1000;
  uint32_t seed = 1;
  std::string score_file;    // copied to DIR/score.dat first
  std::string dir;           // an existing folder for the game's files
};

struct SoakResult {
  int status = -1;           // what the program returned
  std::string error;         // why the run itself failed ("" when it did not)
};

// The counts and failures are then in invariants:: and autoplay::.
SoakResult soak_run(const SoakOptions& o);
