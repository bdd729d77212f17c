// SPDX-License-Identifier: MIT
// The Top 10's recordings move with the table: a save that puts this
// session's entry at rank 3 gives top/3.rec this session's recording, moves
// the old 3 to 9 down by one and drops the old tenth; a second save that
// adds nothing new leaves every file where it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/top_recordings.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "recorder/recording.h"
#include "scores/scorecodec.h"
#include "support.h"

namespace {

ScoreTable table_of(const std::vector<std::pair<const char*, int>>& rows) {
  ScoreTable t;
  for (int i = 0; i < 10; i++) {
    std::snprintf(t.names[i], sizeof t.names[i], "%10s", rows[i].first);
    t.scores[i] = (int16_t)rows[i].second;
  }
  return t;
}

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string read(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "(missing)";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

void put_table(void* ctx, const unsigned char*, size_t, unsigned char* out) {
  const ScoreTable* t = static_cast<const ScoreTable*>(ctx);
  score_encode(t->names, t->scores, out);
}

TEST(TopRecordings, MoveWithTheirEntries) {
  TempDir dir(TempDir::enter);
  std::vector<std::pair<const char*, int>> rows;
  const char* names[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (int i = 0; i < 10; i++) rows.push_back({names[i], 100 - 10 * i});
  ScoreTable before = table_of(rows);
  unsigned char bytes[SCORE_FILE_SIZE];
  score_encode(before.names, before.scores, bytes);
  write("score.dat", std::string((const char*)bytes, sizeof bytes));
  ASSERT_EQ(::system("mkdir top"), 0);
  for (int r = 1; r <= 10; r++) write("top/" + std::to_string(r) + ".rec", "old" + std::to_string(r));

  fresh_machine();
  recording_start("headless");
  top_recordings_watch(dir.path());
  unsigned char buf[SCORE_FILE_SIZE];
  size_t got = 0;
  ASSERT_EQ(file_read("score.dat", buf, sizeof buf, &got), 0);

  // "new" with 85 goes in at rank 3; "j" falls out.
  rows.insert(rows.begin() + 2, {"new", 85});
  rows.pop_back();
  ScoreTable after = table_of(rows);
  ASSERT_EQ(file_update("score.dat", SCORE_FILE_SIZE, put_table, &after), 0);

  EXPECT_EQ(read("top/1.rec"), "old1");
  EXPECT_EQ(read("top/2.rec"), "old2");
  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_load("top/3.rec", &rec, &err)) << err;
  EXPECT_EQ(rec.header.backend, "headless");
  for (int r = 4; r <= 10; r++)
    EXPECT_EQ(read("top/" + std::to_string(r) + ".rec"), "old" + std::to_string(r - 1)) << r;

  // The same table saved again: nothing moves.
  std::string third = read("top/3.rec");
  ASSERT_EQ(file_update("score.dat", SCORE_FILE_SIZE, put_table, &after), 0);
  EXPECT_EQ(read("top/3.rec"), third);
  EXPECT_EQ(read("top/4.rec"), "old3");
  EXPECT_EQ(read("top/10.rec"), "old9");
  recording_stop();
  recording_watch_files(nullptr);

  // Only the ten files: nothing of the moves is left over.
  EXPECT_EQ(::system("test $(ls -A top | wc -l) -eq 10"), 0);
}

// The game's merge: the entry put into the table found in the file.
struct Merge {
  const char* name;
  int score;
};
void merge_entry(void* ctx, const unsigned char* current, size_t got, unsigned char* out) {
  const Merge* m = static_cast<const Merge*>(ctx);
  ScoreTable t;
  ASSERT_TRUE(current && score_decode(current, got, t.names, t.scores) == 0);
  int at = 0;
  while (at < 10 && t.scores[at] >= m->score) at++;
  for (int i = 9; i > at; i--) {
    std::memcpy(t.names[i], t.names[i - 1], sizeof t.names[i]);
    t.scores[i] = t.scores[i - 1];
  }
  if (at < 10) {
    std::snprintf(t.names[at], sizeof t.names[at], "%10s", m->name);
    t.scores[at] = (int16_t)m->score;
  }
  score_encode(t.names, t.scores, out);
}

TEST(TopRecordings, AnEntryAnotherCopySavedMeanwhileKeepsItsOwnRecording) {
  TempDir dir(TempDir::enter);
  std::vector<std::pair<const char*, int>> rows;
  const char* names[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (int i = 0; i < 10; i++) rows.push_back({names[i], 100 - 10 * i});
  ScoreTable first = table_of(rows);
  unsigned char bytes[SCORE_FILE_SIZE];
  score_encode(first.names, first.scores, bytes);
  write("score.dat", std::string((const char*)bytes, sizeof bytes));
  ASSERT_EQ(::system("mkdir top"), 0);
  for (int r = 1; r <= 10; r++) write("top/" + std::to_string(r) + ".rec", "old" + std::to_string(r));

  fresh_machine();
  recording_start("headless");
  top_recordings_watch(dir.path());
  unsigned char buf[SCORE_FILE_SIZE];
  size_t got = 0;
  ASSERT_EQ(file_read("score.dat", buf, sizeof buf, &got), 0);

  // While this session plays, another copy saves "other" at rank 2 and
  // moves the recordings as its save did.
  rows.insert(rows.begin() + 1, {"other", 95});
  rows.pop_back();
  ScoreTable theirs = table_of(rows);
  score_encode(theirs.names, theirs.scores, bytes);
  write("score.dat", std::string((const char*)bytes, sizeof bytes));
  for (int r = 10; r >= 3; r--)
    ASSERT_EQ(std::rename(("top/" + std::to_string(r - 1) + ".rec").c_str(),
                          ("top/" + std::to_string(r) + ".rec").c_str()),
              0);
  write("top/2.rec", "other's");

  // This session's save merges its entry into that table: "new" at rank 4.
  Merge mine{"new", 85};
  ASSERT_EQ(file_update("score.dat", SCORE_FILE_SIZE, merge_entry, &mine), 0);
  recording_stop();
  recording_watch_files(nullptr);

  EXPECT_EQ(read("top/1.rec"), "old1");
  EXPECT_EQ(read("top/2.rec"), "other's");
  EXPECT_EQ(read("top/3.rec"), "old2");
  Recording rec;
  std::string err;
  EXPECT_TRUE(recording_load("top/4.rec", &rec, &err)) << err;
  for (int r = 5; r <= 10; r++)
    EXPECT_EQ(read("top/" + std::to_string(r) + ".rec"), "old" + std::to_string(r - 2)) << r;
}

// Copies of the game saving at the same moment, each its own entry: every
// entry ends with its own session's recording, whatever order the saves
// took. A session tells itself by where it put the pointer first.
void play_and_save(const std::string& dir, int copy, int go) {
  fresh_machine();
  recording_start("headless");
  top_recordings_watch(dir);
  unsigned char buf[SCORE_FILE_SIZE];
  size_t got = 0;
  file_read("score.dat", buf, sizeof buf, &got);
  input_mouse_at(100 + copy, 10);
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  char c;
  if (::read(go, &c, 1) != 1) ::_exit(3);
  std::string name = "copy" + std::to_string(copy);
  Merge mine{name.c_str(), 200 + copy};
  int r = file_update("score.dat", SCORE_FILE_SIZE, merge_entry, &mine);
  recording_stop();
  ::_exit(r == 0 ? 0 : 4);
}

TEST(TopRecordings, CopiesSavingAtOnceKeepEachTheirOwn) {
  TempDir dir(TempDir::enter);
  std::vector<std::pair<const char*, int>> rows;
  const char* names[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (int i = 0; i < 10; i++) rows.push_back({names[i], 100 - 10 * i});
  ScoreTable first = table_of(rows);
  unsigned char bytes[SCORE_FILE_SIZE];
  score_encode(first.names, first.scores, bytes);
  write("score.dat", std::string((const char*)bytes, sizeof bytes));
  ASSERT_EQ(::system("mkdir top"), 0);
  for (int r = 1; r <= 10; r++) write("top/" + std::to_string(r) + ".rec", "old" + std::to_string(r));

  const int copies = 6;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> pids;
  for (int copy = 1; copy <= copies; copy++) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      play_and_save(dir.path(), copy, go[0]);
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  // All of them at once.
  ASSERT_EQ(::write(go[1], "gggggg", copies), copies);
  ::close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // The six entries lead the table, each with its own session's recording;
  // the old ones that stayed keep theirs.
  unsigned char now[SCORE_FILE_SIZE];
  std::string table = read("score.dat");
  ASSERT_EQ(table.size(), (size_t)SCORE_FILE_SIZE);
  std::memcpy(now, table.data(), SCORE_FILE_SIZE);
  ScoreTable t;
  ASSERT_EQ(score_decode(now, SCORE_FILE_SIZE, t.names, t.scores), 0);
  for (int rank = 1; rank <= 10; rank++) {
    std::string name(t.names[rank - 1], 10);
    name.erase(0, name.find_first_not_of(' '));
    std::string file = "top/" + std::to_string(rank) + ".rec";
    if (name.compare(0, 4, "copy") == 0) {
      int copy = std::stoi(name.substr(4));
      EXPECT_EQ(t.scores[rank - 1], 200 + copy);
      Recording rec;
      std::string err;
      ASSERT_TRUE(recording_load(file.c_str(), &rec, &err)) << err;
      RecordingEntries entries(rec);
      RecordedEntry e;
      int x = -1;  // where the pointer was last
      while (entries.next(&e))
        if (e.kind == (uint8_t)Service::mouse_read || e.kind == (uint8_t)Service::pointer)
          x = (int)e.v[0];
      EXPECT_EQ(x, 100 + copy) << file << " belongs to another copy's entry than " << name;
    } else {
      ASSERT_EQ(name.size(), 1u) << name;
      EXPECT_EQ(read(file), "old" + std::to_string(name[0] - 'a' + 1)) << file;
    }
  }
  EXPECT_EQ(::system("test $(ls -A top | wc -l) -eq 10"), 0);
}

}  // namespace
