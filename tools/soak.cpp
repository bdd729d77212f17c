// SPDX-License-Identifier: MIT
// mibo-soak: the whole game on the headless machine, played by the
// automatic player for many games in a row, with the invariant checker
// looking at every poll and every saved file. Prints how many games and
// checks it made and how fast.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "autoplay.h"
#include "invariants.h"
#include "platform/backend.h"
#include "backend/headless/headless.h"
#include "soak_run.h"

static void usage(void) {
  std::fprintf(stderr, "usage: mibo-soak [--games N] [--seed S] [--score FILE] [--dir DIR]\n");
}

int main(int argc, char** argv) {
  SoakOptions o;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // Every option takes a value, so a flag left last on the line is refused here, before its name
    // is even looked at.
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    const char* v = argv[++i];
    // strtoul gives 0 for text without digits, so "--games x" becomes 0 and is refused below,
    // while "--seed x" runs with seed 0.
    if (a == "--games") o.games = (unsigned)std::strtoul(v, nullptr, 10);
    else if (a == "--seed") o.seed = (uint32_t)std::strtoul(v, nullptr, 10);
    else if (a == "--score") o.score_file = v;
    else if (a == "--dir") o.dir = v;
    else {
      usage();
      return 2;
    }
  }
  // The game count starts at 1000, so 0 can only come from the command line; the two paths start
  // empty and must be given.
  if (o.games == 0 || o.dir.empty() || o.score_file.empty()) {
    if (o.games == 0) std::fprintf(stderr, "mibo-soak: --games wants a number above 0\n");
    if (o.dir.empty() || o.score_file.empty())
      std::fprintf(stderr, "mibo-soak: --dir (an empty folder) and --score (the score file to start with) are needed\n");
    usage();
    return 2;
  }

  auto t0 = std::chrono::steady_clock::now();
  // When the virtual clock passes its limit, soak_run ends the process itself with status 1, and
  // none of the figures below are printed.
  SoakResult r = soak_run(o);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const invariants::Counts& c = invariants::counts();
  const autoplay::Counts& p = autoplay::counts();
  // The stuck games are counted among the restarts: 7 restarts with 2 stuck print as 5 on a full
  // board and 2 with no move.
  std::printf("games           %u (%u over, %u given up with Restart: %u on a full board, %u with no move)\n",
              p.games, p.games_over, p.restarts, p.restarts - p.stuck, p.stuck);
  std::printf("moves           %llu (%llu checked for their score)\n", (unsigned long long)p.moves,
              (unsigned long long)c.moves);
  std::printf("names typed     %llu, score files checked %llu\n", (unsigned long long)p.names,
              (unsigned long long)c.saves);
  std::printf("polls checked   %llu, main-loop passes checked %llu\n", (unsigned long long)c.polls,
              (unsigned long long)c.main_loop);
  std::printf("checks          %llu\n", (unsigned long long)c.checks);
  // Virtual milliseconds to hours: 5400000 prints as 1.5.
  std::printf("virtual time    %.1f h\n", (double)headless_now_ms() / 3.6e6);
  std::printf("time            %.2f s, %.1f games/s, %.2f million checks/s\n", secs,
              secs > 0 ? p.games / secs : 0.0, secs > 0 ? c.checks / secs / 1e6 : 0.0);
  // Still -1 when the score file could not be copied, as the game was then never started.
  std::printf("exit status     %d\n", r.status);
  for (const std::string& f : invariants::failures()) std::printf("FAILED %s\n", f.c_str());
  if (!r.error.empty()) std::printf("FAILED %s\n", r.error.c_str());
  // A nonzero game status needs no test of its own, because soak_run turns it into r.error.
  return invariants::failures().empty() && r.error.empty() ? 0 : 1;
}
