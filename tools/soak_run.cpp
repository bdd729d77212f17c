// SPDX-License-Identifier: MIT
#include "soak_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "autoplay.h"
#include "invariants.h"
#include "platform/backend.h"
#include "backend/headless/headless.h"
#include "ui/main.h"

static void each_poll(PollKind kind) {
  invariants::on_poll(kind);
  autoplay::on_poll(kind);
}

// The player got stuck somewhere: nothing more can be learnt from the run.
static void stuck(void) {
  std::fprintf(stderr, "soak: the virtual clock ran past its limit after %u games: the player is stuck\n",
               autoplay::counts().games);
  for (const std::string& f : invariants::failures()) std::fprintf(stderr, "FAILED %s\n", f.c_str());
  std::exit(1);
}

SoakResult soak_run(const SoakOptions& o) {
  SoakResult r;
  std::ifstream in(o.score_file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::ofstream out(o.dir + "/score.dat", std::ios::binary | std::ios::trunc);
  out << bytes.str();
  out.close();
  if (!in || !out) {
    r.error = "cannot copy " + o.score_file + " to " + o.dir + "/score.dat";
    return r;
  }

  headless_start(nullptr);
  // The tones are not looked at: kept, they would grow by some 50 KB a game.
  headless_sound_to(false, nullptr);
  files_folder(o.dir.c_str());
  invariants::reset(true);
  autoplay::reset(o.seed, o.games);
  headless_on_poll(each_poll);
  headless_on_save(invariants::on_save);
  // A game takes the player a few virtual minutes; half an hour each is
  // far more than enough.
  headless_time_limit((uint64_t)(o.games + 1) * 30 * 60 * 1000, stuck);

  r.status = mibo_main();
  headless_sound_to(true, nullptr);
  files_folder(nullptr);
  const autoplay::Counts& p = autoplay::counts();
  if (r.status != 0) r.error = "the program ended with status " + std::to_string(r.status);
  else if (!p.quit || p.games < o.games) r.error = "the program ended before the player quit";
  return r;
}
