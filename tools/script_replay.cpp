#include "script_replay.h"

#include <cstdio>

#include "platform/headless.h"
#include "platform/recording.h"

static void say_divergence(const std::string& message) {
  std::fprintf(stderr, "mibo-script: %s\n", message.c_str());
}

bool script_replay_start(const std::string& path, const std::string& saves_dir,
                         void (*on_end)(void), std::string* err) {
  Recording rec;
  if (!recording_load(path.c_str(), &rec, err)) return false;
  // A headless recording was made on this same virtual clock: with polls
  // costing what they cost then, every call falls at its recorded time and
  // a script's shots see what the recorded run saw. A window's polls took
  // real time, which only its clock readings tell: there the clock moves
  // from reading to reading.
  if (rec.header.backend != "headless") headless_poll_cost(0);
  replay_on_end(on_end);
  replay_on_stop(on_end);
  replay_on_diverge(say_divergence);
  replay_start(rec, saves_dir);
  return true;
}

std::string script_replay_finish(void) { return replay_finish(); }
