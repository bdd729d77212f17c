// Every save of the Top 10 moves the kept recordings with their entries:
// an entry this session added gets this session's recording so far, an
// entry that was in the table before keeps the recording it had (under
// its new rank), and an entry that fell out loses it.
//
// Entries are told apart by name and score, as the save's merge tells them
// apart; "before" is the table this program last read or saved. Two copies
// of the game playing at once each know only their own table: an entry the
// other copy saved meanwhile is taken for one of this session's.
#include "app/top_recordings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "recorder/recording.h"
#include "scores/scorecodec.h"

namespace {

std::string top_dir;
ScoreTable before;
bool have_before = false;

bool same(const ScoreTable& a, int i, const ScoreTable& b, int j) {
  return a.scores[i] == b.scores[j] && std::strncmp(a.names[i], b.names[j], 10) == 0;
}

std::string rank_path(int rank) { return top_dir + "/" + std::to_string(rank) + ".rec"; }
std::string moving_path(int rank) { return top_dir + "/.moving-" + std::to_string(rank) + ".rec"; }

void table_saved(const ScoreTable& now) {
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
  if (::mkdir(top_dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "mibo: cannot make %s: %s\n", top_dir.c_str(), std::strerror(errno));
    return;
  }
  // Out of the way first, so that the moves cannot overwrite each other.
  for (int r = 1; r <= 10; r++) std::rename(rank_path(r).c_str(), moving_path(r).c_str());
  std::vector<unsigned char> mine = recording_encode_now();
  for (int i = 0; i < 10; i++) {
    std::string err;
    if (from[i] >= 0) {
      std::rename(moving_path(from[i] + 1).c_str(), rank_path(i + 1).c_str());
    } else if (!recording_write(rank_path(i + 1).c_str(), mine, &err)) {
      std::fprintf(stderr, "mibo: %s\n", err.c_str());
    }
  }
  for (int r = 1; r <= 10; r++) std::remove(moving_path(r).c_str());
}

void on_file(const char* name, const unsigned char* data, size_t n, bool saved) {
  if (std::strcmp(name, "score.dat") != 0) return;
  ScoreTable t;
  if (score_decode(data, n, t.names, t.scores) != 0) return;
  if (saved) table_saved(t);
  before = t;
  have_before = true;
}

}  // namespace

void top_recordings_watch(const std::string& dir) {
  top_dir = dir + "/top";
  recording_watch_files(on_file);
}
