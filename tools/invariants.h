// SPDX-License-Identifier: MIT
// What must hold of the game at every step, looked at from outside while it
// runs on the headless machine: the checker is fed every poll of the
// services (headless_on_poll) and every saved file (headless_on_save), reads
// the game's globals and the framebuffer, and never calls the game.
//
// At every poll: the board holds only -3, -1 and 0..8, the next colors
// 0..8, the score 0..32767; a game has at most one black figure, it stays
// on its square, and once it is drawn the game may draw no other.
//
// At each pass of the main loop (seen as its key check, which the main
// procedure makes itself, from higher up the stack than any other loop;
// its place is learnt at the first pass, eight mouse reads and a key check
// in a row): no square holds -3,
// nothing is selected, iesire is 1, the pointer is shown with the whole
// screen to move in, the score is the number of figures the line checks
// removed since the game began (capped at 32767 as the score is), and the
// picture of every square is its value: a figure's color on its head, or
// the plain face of an empty square.
//
// Every saved "score.dat": 153 bytes, the signature, and exactly the table
// in memory as the file stores it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace invariants {

// Back to the start of a run. With quit_by_driver the driver says when it
// has asked for Quit (note_quit), and iesire may be 0 at the main loop only
// after that; without it, iesire 0 at the main loop is taken as a Quit, and
// the main loop must not come round again with it still 0.
void reset(bool quit_by_driver);
void note_quit(void);

// The hooks; both may be handed to the headless machine as they are.
void on_poll(PollKind kind);
void on_save(const char* name, const unsigned char* data, size_t n);

// True right after on_poll saw the main loop's key check.
bool at_main_loop(void);

// Called with the text of each failure as it is found (nullptr: they are
// only kept). A fuzzer passes one that aborts.
void on_failure(void (*fn)(const std::string& what));
const std::vector<std::string>& failures(void);

struct Counts {
  uint64_t polls = 0;          // polls looked at
  uint64_t main_loop = 0;      // passes of the main loop checked
  uint64_t checks = 0;         // single conditions tested
  uint64_t moves = 0;          // completed moves whose score was checked
  uint64_t new_games = 0;      // boards seen emptied for a new game
  uint64_t saves = 0;          // score files checked
};
const Counts& counts(void);

}  // namespace invariants
