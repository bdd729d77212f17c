// SPDX-License-Identifier: MIT
// A simple automatic player for the headless machine. It is driven by the
// polls of the services (call on_poll from the headless poll hook, after
// the invariant checker has seen the poll) and plays with script clicks and
// keys as a person would: at the main loop it picks a figure and a square
// the figure can reach, preferring the move that makes the longest line of
// its color, clicks one and then the other; a full board, or one where no
// figure can move, it gives up with Restart; it types a name whenever the
// Top 10 asks for one. After the games it was asked for it quits.
#pragma once
#include <cstdint>

#include "platform/backend.h"

namespace autoplay {

void reset(uint32_t seed, unsigned games);
void on_poll(PollKind kind);

struct Counts {
  unsigned games = 0;        // games finished: over, or given up on a full board
  unsigned games_over = 0;   // of them, ended by the game-over message
  unsigned restarts = 0;     // of them, given up with Restart
  unsigned stuck = 0;        // of those, boards with squares free that no figure reaches
  uint64_t moves = 0;        // moves clicked
  uint64_t names = 0;        // names typed for the Top 10
  bool quit = false;         // Quit asked for
};
const Counts& counts(void);

}  // namespace autoplay
