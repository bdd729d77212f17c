// The Top 10's recordings move with the table: a save that puts this
// session's entry at rank 3 gives top/3.rec this session's recording, moves
// the old 3 to 9 down by one and drops the old tenth; a second save that
// adds nothing new leaves every file where it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/top_recordings.h"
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

}  // namespace
