// SPDX-License-Identifier: MIT
// Two copies of the game with one data folder: each save adds its own new
// entries to the table as it stands on disk, a save or a start waits for
// another copy's save, and a copy killed in the middle of a save leaves a
// whole table. The copies are processes of their own (fork), as they would
// be.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/files_posix.h"
#include "scores/scorecodec.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "score_support.h"
#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t0) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

void sleep_us(long us) {
  struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// The table a file holds; false when it is no whole table.
bool decoded(const Bytes& b, Table* t) {
  if (b.size() != SCORE_FILE_SIZE) return false;
  char names[10][11];
  int16_t scores[10];
  if (score_decode(b.data(), b.size(), names, scores) != 0) return false;
  t->names.clear();
  t->scores.clear();
  for (int k = 0; k < 10; k++) {
    t->names.push_back(names[k]);
    t->scores.push_back(scores[k]);
  }
  return true;
}

const Table start_table = numbered("start", {90, 80, 70, 60, 50, 40, 30, 20, 3, 2});

// Both copies start with the table on disk.
void both_start(void) {
  write_bytes("score.dat", encoded(start_table));
  ASSERT_EQ(fisi(1), 0);
}

class Copies : public ScoreFile {};

// The fault as it was seen: two copies read the table when they start,
// each enters a 5, and the second save used to write its own table over
// the first one's entry.
TEST_F(Copies, TheSecondSaveKeepsTheFirstOnesEntry) {
  both_start();
  int first = in_child([] {
    enter("Alpha", 5);
    return fisi(2);
  });
  ASSERT_EQ(first, 0);
  ASSERT_TRUE(enter("Bravo", 5));
  ASSERT_EQ(fisi(2), 0);
  Table want = entered(entered(start_table, "Alpha", 5), "Bravo", 5);
  EXPECT_EQ(memory_table(), want) << "the table in memory is the one saved";
  EXPECT_EQ(read_bytes("score.dat"), encoded(want));
}

// A save in another copy that is slow to write: it says when it has begun
// writing (the file is locked by then), and takes its time.
int begun[2] = {-1, -1};
long pause_us = 0;
bool one_byte_at_a_time = false;
bool said = false;
ssize_t slow_writer(int fd, const void* buf, size_t n) {
  if (!said) {
    said = true;
    char c = 'w';
    if (::write(begun[1], &c, 1) != 1) _exit(98);
  }
  sleep_us(pause_us);
  return ::write(fd, buf, one_byte_at_a_time && n > 0 ? 1 : n);
}

// Starts another copy saving the table in memory with `name` entered, and
// returns once its save is under way.
pid_t another_copy_saving(const std::string& name, int16_t score, bool as_the_player) {
  if (::pipe(begun) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(begun[0]);
    if (as_the_player && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(test_player) != 0 || ::setuid(test_player) != 0))
      _exit(cannot_become_player);
    enter(name, score);
    said = false;
    posix_write = slow_writer;
    _exit(fisi(2));
  }
  ::close(begun[1]);
  char c;
  bool ok = ::read(begun[0], &c, 1) == 1;
  ::close(begun[0]);
  return ok ? child : -1;
}

int exit_status(pid_t child) {
  int st = 0;
  if (::waitpid(child, &st, 0) != child) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(Copies, ASaveWaitsForAnotherCopysSaveAndKeepsItsEntry) {
  both_start();
  pause_us = 300000;
  one_byte_at_a_time = false;
  pid_t other = another_copy_saving("other", 75, false);
  ASSERT_GT(other, 0);
  ASSERT_TRUE(enter("mine", 55));
  Clock::time_point t0 = Clock::now();
  EXPECT_EQ(fisi(2), 0);
  long waited = ms_since(t0);
  EXPECT_EQ(exit_status(other), 0);
  EXPECT_GE(waited, 150) << "the save went ahead while the other copy was writing";
  Table want = entered(entered(start_table, "other", 75), "mine", 55);
  EXPECT_EQ(read_bytes("score.dat"), encoded(want));
  EXPECT_EQ(memory_table(), want);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

// A copy starting while another saves waits for it, and the other copy's
// new file, which is no killed save's leftover, is not removed.
TEST_F(Copies, AStartDuringAnotherCopysSaveLeavesItsNewFile) {
  both_start();
  pause_us = 300000;
  one_byte_at_a_time = false;
  pid_t other = another_copy_saving("other", 75, false);
  ASSERT_GT(other, 0);
  Clock::time_point t0 = Clock::now();
  EXPECT_EQ(fisi(1), 0);
  long waited = ms_since(t0);
  EXPECT_EQ(exit_status(other), 0) << "the other copy's save failed";
  EXPECT_GE(waited, 150);
  Table saved = entered(start_table, "other", 75);
  EXPECT_EQ(read_bytes("score.dat"), encoded(saved));
  // Read before or after the other save, the table is whole.
  Table got = memory_table();
  EXPECT_TRUE(got == start_table || got == saved) << got;
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

// Written in place (its folder takes no new file), the table is read
// either before the save or after it, never half new.
TEST_F(Copies, AStartDuringASaveInPlaceReadsTheWholeTable) {
  REQUIRE_PLAYER();
  both_start();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown("score.dat", test_player, test_player), 0);
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  pause_us = 2000;
  one_byte_at_a_time = true;
  struct stat before;
  ASSERT_EQ(::stat("score.dat", &before), 0);
  pid_t other = another_copy_saving("other", 75, true);
  ASSERT_GT(other, 0);
  EXPECT_EQ(fisi(1), 0);
  EXPECT_EQ(exit_status(other), 0);
  Table saved = entered(start_table, "other", 75);
  EXPECT_EQ(memory_table(), saved) << "read in the middle of the write";
  struct stat after;
  ASSERT_EQ(::stat("score.dat", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the save was meant to write in place";
}

// The name of score s in the table of the killed copies.
std::string entry_name(int s) {
  char n[16];
  std::snprintf(n, sizeof n, "s%05d", s);
  return padded(n);
}

// A table of the killed copies: the scores top, top - 1, ..., top - 9,
// each with its name.
Table run_of_ten(int top) {
  Table t;
  for (int k = 0; k < 10; k++) {
    t.names.push_back(entry_name(top - k));
    t.scores.push_back((int16_t)(top - k));
  }
  return t;
}

// A copy that saves over and over, each time a new best score one above
// the last, is killed at a random moment, a few hundred times. Each time the
// file is a table that copy saved, whole, and never an older one than
// before.
TEST_F(Copies, KilledAtRandomMomentsTheFileIsAlwaysAWholeTable) {
  write_bytes("score.dat", encoded(run_of_ten(10)));
  std::mt19937 rng(20240601);
  int last_top = 10, saves = 0;
  for (int kill = 0; kill < 300; kill++) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (fisi(1) != 0) _exit(1);
      for (;;) {
        enter(entry_name(pct[0] + 1), (int16_t)(pct[0] + 1));
        if (fisi(2) != 0) _exit(2);
      }
    }
    sleep_us((long)(rng() % 20000));
    ::kill(child, SIGKILL);
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the copy stopped by itself, status " << WEXITSTATUS(st);
    Table t;
    Bytes b = read_bytes("score.dat");
    ASSERT_TRUE(decoded(b, &t)) << "after kill " << kill << ": " << b.size() << " bytes";
    int top = t.scores[0];
    ASSERT_EQ(t, run_of_ten(top)) << "after kill " << kill;
    ASSERT_GE(top, last_top) << "after kill " << kill;
    saves += top - last_top;
    last_top = top;
    // Besides the table, at most the killed save's new file.
    EXPECT_LE(files_in(".").size(), 2u) << "after kill " << kill;
    if (top > 30000) {
      write_bytes("score.dat", encoded(run_of_ten(10)));
      last_top = 10;
    }
  }
  EXPECT_GT(saves, 300) << "too few saves to have been killed in the middle of many";
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

// One copy's entries: a name and a score each, in the order it made them.
struct Entry {
  std::string name;
  int16_t score;
};

// The scores go up by about 20 from entry to entry, with spread enough for
// ties within one copy; copy 0 has even scores, copy 1 odd ones, so the two
// copies never tie and the order of their saves does not matter.
std::vector<Entry> entries_of(int copy) {
  std::vector<Entry> out;
  std::mt19937 rng(copy == 0 ? 1111 : 2222);
  for (int i = 0; i < 100; i++) {
    int s = 20 * i + (int)(rng() % 200);
    s = (s & ~1) | copy;
    char name[16];
    std::snprintf(name, sizeof name, "%c%03d", copy == 0 ? 'A' : 'B', i);
    out.push_back({padded(name), (int16_t)s});
  }
  return out;
}

TEST_F(Copies, TwoCopiesSavingAHundredEntriesEachAtOnce) {
  const Table old_table =
      numbered("old", {1501, 1400, 1301, 1200, 1101, 1000, 901, 800, 701, 600});
  write_bytes("score.dat", encoded(old_table));
  int go[2], report[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(report), 0);
  pid_t copies[2];
  for (int c = 0; c < 2; c++) {
    std::fflush(nullptr);
    copies[c] = ::fork();
    ASSERT_GE(copies[c], 0);
    if (copies[c] == 0) {
      ::close(go[1]);
      char x;
      if (::read(go[0], &x, 1) != 1) _exit(100);
      if (fisi(1) != 0) _exit(101);
      std::mt19937 rng((unsigned)c + 7);
      int failed = 0, saw_other = 0, saves = 0;
      const char other = c == 0 ? 'B' : 'A';
      auto others = [other] {
        int n = 0;
        for (int k = 0; k < 10; k++) n += nume[k][0] == other;
        return n;
      };
      for (const Entry& e : entries_of(c)) {
        // A game of some length before each entry.
        sleep_us((long)(rng() % 300));
        if (!enter(e.name, e.score)) continue;
        int before = others();
        saves++;
        if (fisi(2) != 0) failed++;
        if (others() > before) saw_other++;
      }
      int line[3] = {c, saw_other, saves};
      if (::write(report[1], line, sizeof line) != (ssize_t)sizeof line) _exit(102);
      _exit(failed > 90 ? 90 : failed);
    }
  }
  ::close(go[0]);
  ::close(report[1]);
  ASSERT_EQ(::write(go[1], "gg", 2), 2);   // both at once
  ::close(go[1]);
  for (int c = 0; c < 2; c++) EXPECT_EQ(exit_status(copies[c]), 0) << "failed saves of copy " << c;
  int saw[2] = {-1, -1}, saves[2] = {-1, -1};
  int line[3];
  while (::read(report[0], line, sizeof line) == (ssize_t)sizeof line) {
    saw[line[0]] = line[1];
    saves[line[0]] = line[2];
  }
  ::close(report[0]);
  std::printf("saves: copy A %d, copy B %d; of them brought in the other copy's entries: "
              "copy A %d, copy B %d\n",
              saves[0], saves[1], saw[0], saw[1]);
  EXPECT_GT(saw[0], 0) << "the copies did not save at the same time";
  EXPECT_GT(saw[1], 0) << "the copies did not save at the same time";

  // The best ten of the old table and all 200 entries: by score, and of
  // equal scores the older first, the old table's before any new one and
  // each copy's in its own order.
  struct Ranked {
    int score, age;
    std::string name;
  };
  std::vector<Ranked> all;
  for (int k = 0; k < 10; k++) all.push_back({old_table.scores[k], k, old_table.names[k]});
  for (int c = 0; c < 2; c++) {
    std::vector<Entry> es = entries_of(c);
    for (size_t i = 0; i < es.size(); i++) all.push_back({es[i].score, 10 + (int)i, es[i].name});
  }
  std::stable_sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
    return a.score != b.score ? a.score > b.score : a.age < b.age;
  });
  Table want;
  for (int k = 0; k < 10; k++) {
    want.names.push_back(all[k].name);
    want.scores.push_back((int16_t)all[k].score);
  }
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(memory_table(), want);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

// Another copy saving again and again without a pause replaces the file
// under this copy's save each time it gets the lock first; the save must
// wait that out and not give up after a number of lost turns. Both copies
// run on one processor, where the other copy, still running when it lets
// go of the file, takes the next one before this copy is back at it.
TEST_F(Copies, ASaveOutlastsAnotherCopySavingWithoutAPause) {
  both_start();
  cpu_set_t all, one;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int rival_saves = 300;
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  std::fflush(nullptr);
  pid_t rival = ::fork();
  ASSERT_GE(rival, 0);
  if (rival == 0) {
    ::close(started[0]);
    int failed = 0;
    for (int k = 0; k < rival_saves; k++) {
      enter(padded("rival"), (int16_t)(100 + k));
      if (fisi(2) != 0) failed++;
      if (k == 0 && ::write(started[1], "s", 1) != 1) _exit(99);
    }
    _exit(failed > 90 ? 90 : failed);
  }
  ::close(started[1]);
  char c;
  ASSERT_EQ(::read(started[0], &c, 1), 1);
  ::close(started[0]);
  ASSERT_TRUE(enter("mine", 30000));
  int saved = fisi(2);
  int rival_failed = exit_status(rival);
  ::sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(saved, 0) << "the save gave up while the other copy kept saving";
  EXPECT_EQ(rival_failed, 0) << "failed saves of the other copy";
  Table on_disk;
  ASSERT_TRUE(decoded(read_bytes("score.dat"), &on_disk));
  EXPECT_EQ(on_disk.names[0], padded("mine"));
  EXPECT_EQ(on_disk.scores[0], 30000);
  EXPECT_EQ(on_disk.scores[1], 100 + rival_saves - 1) << "the other copy's last entry is lost";
}

}  // namespace
