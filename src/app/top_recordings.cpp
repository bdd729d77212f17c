// SPDX-License-Identifier: MIT
// Every save of the Top 10 moves the kept recordings with their entries:
// an entry this session added gets this session's recording so far, an
// entry that was in the table before keeps the recording it had (under
// its new rank), and an entry that fell out loses it.
//
// Entries are told apart by name and score, as the save's merge tells them
// apart; "before" is the table the save found in the file under its lock,
// which the merge put this session's entry into: an entry another copy of
// the game saved meanwhile is in it, and keeps its own recording. The
// folder top/ is locked from before the save until its files have moved,
// so that the copies' moves follow one another in the order of their
// saves.
#include "app/top_recordings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "recorder/recording.h"
#include "scores/scorecodec.h"

namespace {

std::string top_dir;
ScoreTable last_read;
bool have_read = false;
int top_lock = -1;

bool same(const ScoreTable& a, int i, const ScoreTable& b, int j) {
  return a.scores[i] == b.scores[j] && std::strncmp(a.names[i], b.names[j], 10) == 0;
}

std::string rank_path(int rank) { return top_dir + "/" + std::to_string(rank) + ".rec"; }
std::string moving_path(int rank) { return top_dir + "/.moving-" + std::to_string(rank) + ".rec"; }

void table_saved(const ScoreTable& now, const ScoreTable& before, bool have_before) {
  // Which entry of the table before each entry now is (-1: a new one).
  int from[10];
  bool used[10] = {};
  for (int i = 0; i < 10; i++) {
    from[i] = -1;
    for (int j = 0; have_before && j < 10; j++)
      if (!used[j] && same(now, i, before, j)) {
        used[j] = true;
        from[i] = j;
        break;
      }
  }
  if (top_lock < 0) return;  // no folder to keep them in
  // Out of the way first, so that the moves cannot overwrite each other.
  for (int r = 1; r <= 10; r++) std::rename(rank_path(r).c_str(), moving_path(r).c_str());
  for (int i = 0; i < 10; i++) {
    std::string err;
    if (from[i] >= 0) {
      std::rename(moving_path(from[i] + 1).c_str(), rank_path(i + 1).c_str());
    } else if (!recording_copy_now(rank_path(i + 1), &err)) {
      std::fprintf(stderr, "mibo: %s\n", err.c_str());
    }
  }
  for (int r = 1; r <= 10; r++) std::remove(moving_path(r).c_str());
}

bool is_table(const char* name) { return std::strcmp(name, "score.dat") == 0; }

void on_read(const char* name, const unsigned char* data, size_t n) {
  if (is_table(name) && score_decode(data, n, last_read.names, last_read.scores) == 0)
    have_read = true;
}

void on_saving(const char* name) {
  if (!is_table(name)) return;
  if (::mkdir(top_dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "mibo: cannot make %s: %s\n", top_dir.c_str(), std::strerror(errno));
    return;
  }
  top_lock = ::open(top_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top_lock < 0) return;
  while (::flock(top_lock, LOCK_EX) != 0)
    if (errno != EINTR) {
      ::close(top_lock);
      top_lock = -1;
      return;
    }
}

void on_saved(const char* name, bool ok, const unsigned char* found, size_t found_n,
              const unsigned char* made, size_t n) {
  if (!is_table(name)) return;
  ScoreTable now, before;
  if (ok && score_decode(made, n, now.names, now.scores) == 0) {
    // What the merge started from; without a table in the file, the one
    // this program had.
    bool have_before = found && score_decode(found, found_n, before.names, before.scores) == 0;
    if (!have_before && have_read) before = last_read, have_before = true;
    table_saved(now, before, have_before);
    last_read = now;
    have_read = true;
  }
  if (top_lock >= 0) ::close(top_lock);
  top_lock = -1;
}

const RecordingFileWatch watch = {on_read, on_saving, on_saved};

}  // namespace

void top_recordings_watch(const std::string& dir) {
  top_dir = dir + "/top";
  recording_watch_files(&watch);
}
