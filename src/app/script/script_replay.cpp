// SPDX-License-Identifier: MIT
#include "app/script/script_replay.h"

#include <cstdio>

#include "backend/headless/headless.h"
#include "recorder/recording.h"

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

int script_replay_list(const std::string& path) {
  Recording rec;
  std::string err;
  if (!recording_load(path.c_str(), &rec, &err)) {
    std::fprintf(stderr, "mibo-script: %s\n", err.c_str());
    return 2;
  }
  const RecordingHeader& h = rec.header;
  std::printf("format %u, program %s, backend %s, started %lld ms after 1970 (local time)\n",
              h.format, h.program.c_str(), h.backend.c_str(), (long long)h.start_wall_ms);
  RecordingEntries entries(rec);
  RecordedEntry e;
  while (entries.next(&e)) {
    const char* kind = e.kind == ENTRY_CHECK ? "check"
                       : e.kind == ENTRY_END ? "end"
                                             : recording_service_name((Service)e.kind);
    std::printf("%llu %s", (unsigned long long)e.seq, kind);
    if (e.kind == (uint8_t)Service::mouse_read)
      std::printf(" %lld %lld %lld", (long long)e.v[0], (long long)e.v[1], (long long)e.v[2]);
    else if (!e.name.empty())
      std::printf(" %s %lld %lld (%zu bytes)", e.name.c_str(), (long long)e.v[0],
                  (long long)e.v[1], e.data.size());
    else
      std::printf(" %lld", (long long)e.v[0]);
    std::printf("\n");
  }
  if (rec.cut) std::printf("%s\n", recording_cut_note(rec).c_str());
  return std::fflush(stdout) == 0 ? 0 : 3;
}
