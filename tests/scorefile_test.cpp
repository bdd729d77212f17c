// SPDX-License-Identifier: MIT
// The Top 10 file: its bytes, loading good, short and faulty files, saves
// that fail, are cut off part way or meet something other than a plain
// file, the file's own nature kept, the new file's names, and the error
// window. Two copies of the game at once: scorecopies_test.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "clock/switches.h"
#include "platform/backend.h"
#include "platform/files_posix.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "scores/scorecodec.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "score_support.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

// A link the case plants: one that could not be made would leave the save
// looking at another case than the one named.
void made(int result, const char* what) {
  if (result != 0) ADD_FAILURE() << what << ": " << std::strerror(errno);
}

// The file as it is stored: the signature, then the text shifted left.
Bytes stored(const std::string& text) {
  Bytes out = {0xE1, 0xE2, 0xE3};
  for (unsigned char c : text) out.push_back((uint8_t)(c << 1));
  return out;
}

void set_table(const char* const names[10], const int16_t scores[10]) {
  for (int k = 0; k < 10; k++) {
    std::memset(nume[k], 0, sizeof nume[k]);
    std::strncpy(nume[k], names[k], 10);
    pct[k] = scores[k];
  }
}

const char* const known_names[10] = {"abc",        "ABCDEFGHIJ", "",  "x y", "~!@#$%^&*(",
                                     "ten  chars", "0123456789", "Zz", "a",   "j"};
const int16_t known_scores[10] = {32767, 20000, 9999, 1234, 500, 77, 10, 5, 1, 0};

TEST_F(ScoreFile, SavesTheExactBytes) {
  set_table(known_names, known_scores);
  ASSERT_EQ(fisi(2), 0);
  Bytes got = read_bytes("score.dat");
  ASSERT_EQ(got.size(), 153u);
  // Right-aligned names, right-aligned scores, no line ends.
  Bytes want = stored(
      "       abc32767"
      "ABCDEFGHIJ20000"
      "           9999"
      "       x y 1234"
      "~!@#$%^&*(  500"
      "ten  chars   77"
      "0123456789   10"
      "        Zz    5"
      "         a    1"
      "         j    0");
  EXPECT_EQ(got, want);
  // The stored form by hand: the signature as it is, "abc" as C2 C4 C6, a
  // space as 40, 32767 and 0 as their shifted digits.
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0xE1, 0xE2, 0xE3}));
  EXPECT_EQ(Bytes(got.begin() + 3, got.begin() + 18),
            (Bytes{0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xC2, 0xC4, 0xC6, 0x66, 0x64,
                   0x6E, 0x6C, 0x6E}));
  EXPECT_EQ(Bytes(got.begin() + 148, got.end()), (Bytes{0x40, 0x40, 0x40, 0x40, 0x60}));
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

TEST_F(ScoreFile, ReadsBackWhatItSaved) {
  set_table(known_names, known_scores);
  nume[4][3] = (char)0xE9;   // a character of 128 or more loses its top bit
  ASSERT_EQ(fisi(2), 0);
  std::memset(nume, 'X', sizeof nume);
  std::memset(pct, 0x55, sizeof pct);
  ASSERT_EQ(fisi(1), 0);
  const char* const want[10] = {"       abc", "ABCDEFGHIJ", "          ", "       x y",
                                "~!@i$%^&*(", "ten  chars", "0123456789", "        Zz",
                                "         a", "         j"};
  for (int k = 0; k < 10; k++) {
    EXPECT_STREQ(nume[k], want[k]) << k;
    EXPECT_EQ(pct[k], known_scores[k]) << k;
  }
}

// With the characters a typed name holds, the stored bytes stay within
// 0x40..0xFC, so nothing in the file looks like a line end or an end mark.
TEST_F(ScoreFile, PrintableNamesStoreHighBytes) {
  char names[10][11];
  const char* ptrs[10];
  int16_t scores[10];
  for (int k = 0; k < 10; k++) {
    for (int n = 0; n < 10; n++) names[k][n] = (char)(32 + (k * 10 + n) % 95);
    names[k][10] = 0;
    ptrs[k] = names[k];
    scores[k] = (int16_t)(9000 - 1000 * k);
  }
  set_table(ptrs, scores);
  ASSERT_EQ(fisi(2), 0);
  Bytes got = read_bytes("score.dat");
  ASSERT_EQ(got.size(), 153u);
  for (size_t n = 3; n < got.size(); n++) {
    EXPECT_GE(got[n], 0x40) << n;
    EXPECT_LE(got[n], 0xFC) << n;
  }
  ASSERT_EQ(fisi(1), 0);
  for (int k = 0; k < 10; k++) EXPECT_STREQ(nume[k], names[k]) << k;
}

// Loading files of every sort: the status, and what the table holds.
struct LoadCase {
  const char* what;
  int present;         // 0 no file at all
  Bytes bytes;
  int status;
  // After a load that succeeded: names and scores expected.
  std::vector<std::string> names;
  std::vector<int16_t> scores;
};

std::string ff(int n) { return std::string((size_t)n, (char)0xFF); }

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class Loads : public ScoreFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, StatusAndTable) {
  const LoadCase& c = GetParam();
  if (c.present) write_bytes("score.dat", c.bytes);
  std::memset(nume, 'M', sizeof nume);
  for (int k = 0; k < 10; k++) {
    nume[k][10] = 0;
    pct[k] = (int16_t)(-1 - k);
  }
  // The bytes alone decode the same, without the file: exactly the file's
  // bytes on the heap, so that a read past them shows.
  if (c.present) {
    char names[10][11];
    int16_t scores[10];
    std::memcpy(names, nume, sizeof names);
    std::memcpy(scores, pct, sizeof scores);
    std::vector<unsigned char> data(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(score_decode(data.empty() ? nullptr : data.data(), data.size(), names, scores),
              c.status);
    for (int k = 0; k < 10; k++) {
      EXPECT_EQ(std::string(names[k]), c.status == 0 ? c.names[k] : "MMMMMMMMMM") << k;
      EXPECT_EQ(scores[k], c.status == 0 ? c.scores[k] : -1 - k) << k;
    }
  }
  EXPECT_EQ(fisi(1), c.status);
  if (c.status != 0) {
    // A file that is missing or faulty leaves the table as it was.
    for (int k = 0; k < 10; k++) {
      EXPECT_STREQ(nume[k], "MMMMMMMMMM") << k;
      EXPECT_EQ(pct[k], -1 - k) << k;
    }
    return;
  }
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(std::string(nume[k]), c.names[k]) << k;
    EXPECT_EQ(pct[k], c.scores[k]) << k;
  }
}

std::vector<LoadCase> load_cases() {
  const std::string full =
      "  anna      700"
      "bertrand01  600"
      "      cleo  500"
      "      dora  400"
      "      emil  300"
      "      fred  200"
      "      gina  100"
      "      hugo   50"
      "      ines   20"
      "      jens    1";
  std::vector<std::string> names = {"  anna    ", "bertrand01", "      cleo", "      dora",
                                    "      emil", "      fred", "      gina", "      hugo",
                                    "      ines", "      jens"};
  std::vector<int16_t> scores = {700, 600, 500, 400, 300, 200, 100, 50, 20, 1};

  std::vector<LoadCase> out;
  out.push_back({"missing", 0, {}, 1, {}, {}});
  out.push_back({"empty", 1, {}, 2, {}, {}});
  Bytes bad = stored(full);
  bad[2] = 0xE4;
  out.push_back({"wrong signature", 1, bad, 2, {}, {}});
  Bytes plain(full.begin(), full.end());
  out.push_back({"plain text", 1, plain, 2, {}, {}});
  out.push_back({"two signature bytes", 1, {0xE1, 0xE2}, 2, {}, {}});
  out.push_back({"good", 1, stored(full), 0, names, scores});
  Bytes longer = stored(full);
  longer.push_back(0x40);
  longer.push_back(0x0A);
  out.push_back({"longer than 153", 1, longer, 0, names, scores});

  // Short files: reads past the end give 0xFF name characters, and a score
  // field wholly past the end reads 0.
  std::vector<std::string> only_sig(10, ff(10));
  out.push_back({"signature only", 1, {0xE1, 0xE2, 0xE3}, 0, only_sig, std::vector<int16_t>(10, 0)});
  const Bytes all = stored(full);
  Bytes twenty(all.begin(), all.begin() + 20);
  std::vector<std::string> n20(10, ff(10));
  n20[0] = names[0];
  n20[1] = "be" + ff(8);
  std::vector<int16_t> s20(10, 0);
  s20[0] = 700;
  out.push_back({"20 bytes", 1, twenty, 0, n20, s20});
  // A score field cut in its middle converts what it has: "  6" of "  600".
  Bytes thirty(all.begin(), all.begin() + 31);
  std::vector<std::string> n31(10, ff(10));
  n31[0] = names[0];
  n31[1] = names[1];
  std::vector<int16_t> s31(10, 0);
  s31[0] = 700;
  s31[1] = 6;
  out.push_back({"31 bytes", 1, thirty, 0, n31, s31});
  Bytes one_short = stored(full);
  one_short.pop_back();
  std::vector<int16_t> s152 = scores;
  s152[9] = 0;   // "    " and an end of file: no digit
  out.push_back({"152 bytes", 1, one_short, 0, names, s152});
  return out;
}

INSTANTIATE_TEST_SUITE_P(ScoreFile, Loads, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<LoadCase>& i) {
                           std::string n = i.param.what;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// A folder or a pipe under the name holds no table: the start fails as
// for a missing file, at once (a pipe with no writer would otherwise keep
// the read waiting for ever), and the table stays as it was.
TEST_F(ScoreFile, AFolderOrAPipeIsNoFileToLoad) {
  const struct {
    const char* what;
    int (*make)();
  } cases[] = {{"folder", [] { return ::mkdir("score.dat", 0755); }},
               {"pipe", [] { return ::mkfifo("score.dat", 0666); }}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.make(), 0) << c.what;
    std::memset(nume, 'M', sizeof nume);
    for (int k = 0; k < 10; k++) {
      nume[k][10] = 0;
      pct[k] = (int16_t)k;
    }
    // In a child first, which an alarm ends if the read waits.
    ASSERT_EQ(in_child([] { ::alarm(5); return fisi(1); }), 1) << c.what;
    EXPECT_EQ(fisi(1), 1) << c.what;
    for (int k = 0; k < 10; k++) {
      EXPECT_STREQ(nume[k], "MMMMMMMMMM") << c.what;
      EXPECT_EQ(pct[k], k) << c.what;
    }
    ::rmdir("score.dat");
    ::unlink("score.dat");
  }
}

// ---- saves that fail, and files that are not what they seem ----

// A writer that fails once `limit` bytes are written, as a full disk does.
size_t write_limit = 0;
size_t written_so_far = 0;
ssize_t failing_writer(int fd, const void* buf, size_t n) {
  if (written_so_far >= write_limit) {
    errno = ENOSPC;
    return -1;
  }
  size_t take = n < write_limit - written_so_far ? n : write_limit - written_so_far;
  ssize_t w = ::write(fd, buf, take);
  if (w > 0) written_so_far += (size_t)w;
  return w;
}

// A writer that dies once `limit` bytes are written, as a killed program.
ssize_t dying_writer(int fd, const void* buf, size_t n) {
  size_t take = n < write_limit - written_so_far ? n : write_limit - written_so_far;
  if (take > 0) {
    ssize_t w = ::write(fd, buf, take);
    if (w > 0) written_so_far += (size_t)w;
  }
  if (written_so_far >= write_limit) _exit(7);
  return (ssize_t)take;
}

// A writer that makes no progress, as a device that takes nothing more.
ssize_t stalled_writer(int, const void*, size_t) { return 0; }

// Short writes and interrupted writes are carried on, not failures.
int writer_calls = 0;
ssize_t trickle_writer(int fd, const void* buf, size_t n) {
  writer_calls++;
  if (writer_calls % 3 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, buf, n > 0 ? 1 : 0);
}

const Table old_table = numbered("old", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5});

// As in a game: the old table in "score.dat", read at the start, and a
// new game's entry made since. Gives the table the save should write.
Table old_file_and_an_entry(void) {
  write_bytes("score.dat", encoded(old_table));
  EXPECT_EQ(fisi(1), 0);
  EXPECT_TRUE(enter("newcomer", 65));
  return memory_table();
}

bool is_root() { return ::geteuid() == 0; }

// As root a file prepared for the player is the player's, as it would be.
void give_to_player(const char* path) {
  if (is_root()) {
    EXPECT_EQ(::lchown(path, test_player, test_player), 0) << path;
  }
}

// Where a full disk meets the save: a file replaced, a file written in
// place (its folder closed to a new file), a file made where there was none.
struct FullDiskCase {
  const char* what;
  bool as_player;
  void (*prepare)(const std::string& dir);
  bool part_new;   // written in place: the bytes up to the failure are new
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }

class FullDisk : public ScoreFile, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, AtAnyByteTheSaveFails) {
  const FullDiskCase& c = GetParam();
  if (c.as_player) REQUIRE_PLAYER();
  for (size_t n = 0; n <= 152; n++) {
    ::chmod(dir.path().c_str(), 0777);
    Table want = old_file_and_an_entry();
    c.prepare(dir.path());
    Bytes before = read_bytes("score.dat");
    write_limit = n;
    written_so_far = 0;
    posix_write = failing_writer;
    if (c.as_player) {
      EXPECT_EQ(as_player([] { return fisi(2); }), 1) << n;
    } else {
      EXPECT_EQ(fisi(2), 1) << n;
      // The table in memory is the master copy and stays as it was.
      EXPECT_EQ(memory_table(), want) << n;
    }
    posix_write = ::write;
    if (c.part_new) {
      // Up to the failure the new bytes, then the old ones.
      Bytes mixed = encoded(want);
      std::copy(before.begin() + (long)n, before.end(), mixed.begin() + (long)n);
      EXPECT_EQ(read_bytes("score.dat"), mixed) << n;
    } else {
      EXPECT_EQ(read_bytes("score.dat"), before) << n;
    }
    std::vector<std::string> left = files_in(".");
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"score.dat"}) << n;
  }
  // The next save that works writes the table whole.
  ::chmod(dir.path().c_str(), 0777);
  Table want = old_file_and_an_entry();
  c.prepare(dir.path());
  if (c.as_player) {
    ASSERT_EQ(as_player([] { return fisi(2); }), 0);
  } else {
    ASSERT_EQ(fisi(2), 0);
  }
  EXPECT_EQ(read_bytes("score.dat"), encoded(want));
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFile, FullDisk,
    ::testing::Values(FullDiskCase{"replacing_the_file", false, [](const std::string&) {}, false},
                      FullDiskCase{"writing_in_place", true,
                                   [](const std::string& d) {
                                     give_to_player("score.dat");
                                     ::chmod(d.c_str(), 0555);
                                   },
                                   true},
                      FullDiskCase{"making_the_file", false,
                                   [](const std::string&) { ::unlink("score.dat"); }, false}),
    [](const ::testing::TestParamInfo<FullDiskCase>& i) { return std::string(i.param.what); });

TEST_F(ScoreFile, AProgramKilledAtAnyByteLeavesTheOldFile) {
  for (size_t n = 0; n <= 153; n++) {
    old_file_and_an_entry();
    Bytes old = read_bytes("score.dat");
    int status = in_child([n] {
      write_limit = n;
      written_so_far = 0;
      posix_write = dying_writer;
      fisi(2);
      return 0;   // not reached: the writer dies first
    });
    EXPECT_EQ(status, 7) << n;
    EXPECT_EQ(read_bytes("score.dat"), old) << "killed after " << n << " bytes";
  }
  // The dead save's new file is left, and goes when the game next starts.
  EXPECT_EQ(files_in(".").size(), 2u);
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(read_bytes("score.dat").size(), 153u);
}

TEST_F(ScoreFile, AWriteThatStallsFails) {
  Table want = old_file_and_an_entry();
  Bytes old = read_bytes("score.dat");
  posix_write = stalled_writer;
  EXPECT_EQ(fisi(2), 1);
  posix_write = ::write;
  EXPECT_EQ(read_bytes("score.dat"), old);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
  EXPECT_EQ(memory_table(), want);
}

TEST_F(ScoreFile, ShortAndInterruptedWritesStillSave) {
  Table want = old_file_and_an_entry();
  writer_calls = 0;
  posix_write = trickle_writer;
  EXPECT_EQ(fisi(2), 0);
  posix_write = ::write;
  EXPECT_GT(writer_calls, 153);
  EXPECT_EQ(read_bytes("score.dat"), encoded(want));
}

// Under a file-size limit smaller than the table the write that crosses it
// fails, and the program lives on to say so.
TEST_F(ScoreFile, AFileSizeLimitFailsTheSave) {
  old_file_and_an_entry();
  Bytes old = read_bytes("score.dat");
  int status = in_child([] {
    struct rlimit lim = {100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 99;
    return fisi(2);
  });
  EXPECT_EQ(status, 1) << "-1: the child was ended by a signal";
  EXPECT_EQ(read_bytes("score.dat"), old);
  EXPECT_EQ(files_in("."), std::vector<std::string>{"score.dat"});
}

// The folder as a listing: every name with what it is, its permissions,
// owner, group, file number, time of change, link and contents.
std::string listing(const std::string& d) {
  std::string out;
  for (const std::string& name : files_in(d)) {
    std::string path = d + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    char line[200];
    std::snprintf(line, sizeof line, "%s mode %o uid %u gid %u ino %lu mtime %ld.%09ld", name.c_str(),
                  (unsigned)st.st_mode, (unsigned)st.st_uid, (unsigned)st.st_gid,
                  (unsigned long)st.st_ino, (long)st.st_mtim.tv_sec, (long)st.st_mtim.tv_nsec);
    out += line;
    if (S_ISLNK(st.st_mode)) {
      char to[256] = {0};
      if (::readlink(path.c_str(), to, sizeof to - 1) > 0) out += std::string(" -> ") + to;
    }
    if (S_ISREG(st.st_mode)) {
      Bytes b = read_bytes(path);
      out += " bytes " + std::to_string(b.size()) + ":";
      for (uint8_t x : b) out += " " + std::to_string(x);
    }
    out += "\n";
  }
  return out;
}

// Saves refused: "score.dat" is something the save may not or cannot
// replace. Nothing in the folder changes, not even a file's time.
struct RefusedCase {
  const char* what;
  bool as_player;
  void (*prepare)(const std::string& dir);   // the old file is in place
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class Refused : public ScoreFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NothingChanges) {
  const RefusedCase& c = GetParam();
  if (c.as_player) REQUIRE_PLAYER();
  Table want = old_file_and_an_entry();
  c.prepare(dir.path());
  std::string before = listing(".");
  if (c.as_player) {
    EXPECT_EQ(as_player([] { return fisi(2); }), 1);
  } else {
    EXPECT_EQ(fisi(2), 1);
    EXPECT_EQ(memory_table(), want);
  }
  EXPECT_EQ(listing("."), before);
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFile, Refused,
    ::testing::Values(
        RefusedCase{"a_folder", false,
                    [](const std::string&) {
                      ::unlink("score.dat");
                      ::mkdir("score.dat", 0755);
                    }},
        RefusedCase{"a_pipe", false,
                    [](const std::string&) {
                      ::unlink("score.dat");
                      ::mkfifo("score.dat", 0666);
                    }},
        // The link is not followed to make a file where it points.
        RefusedCase{"a_link_that_leads_nowhere", false,
                    [](const std::string&) {
                      ::rename("score.dat", "old.dat");
                      made(::symlink("moved.dat", "score.dat"), "symlink");
                    }},
        RefusedCase{"links_in_a_circle", false,
                    [](const std::string&) {
                      ::unlink("score.dat");
                      made(::symlink("other.dat", "score.dat"), "symlink");
                      made(::symlink("score.dat", "other.dat"), "symlink");
                    }},
        // The save reads the table first, to keep what another copy of the
        // game wrote.
        RefusedCase{"a_file_the_player_may_not_read", true,
                    [](const std::string&) { ::chmod("score.dat", 0222); }},
        // Replacing it by a new file would make it writable.
        RefusedCase{"a_read_only_file", true,
                    [](const std::string&) { ::chmod("score.dat", 0444); }},
        RefusedCase{"a_read_only_file_in_a_read_only_folder", true,
                    [](const std::string& d) {
                      ::chmod("score.dat", 0444);
                      ::chmod(d.c_str(), 0555);
                    }},
        RefusedCase{"a_link_to_a_read_only_file", true,
                    [](const std::string&) {
                      ::rename("score.dat", "table.dat");
                      ::chmod("table.dat", 0444);
                      made(::symlink("table.dat", "score.dat"), "symlink");
                    }}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.what); });

// Saves that keep what the file is: a link stays a link and its file gets
// the table, permissions, owner and group stay, and where no new file can
// be made beside it, or one would split its names, the file is written in
// place.
struct KeptCase {
  const char* what;
  bool as_player;
  bool root_only;
  // Sets up the old file (in place as "score.dat" in the test's folder, the
  // current one) and gives the path of the file that must get the table.
  std::string (*prepare)(const std::string& dir, const std::string& elsewhere);
  bool in_place;      // the same file, written over
  bool group_kept;
  const char* also;   // another name that must show the table, or nullptr
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.what; }

class Kept : public ScoreFile, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(Kept, TheFileStaysWhatItWas) {
  const KeptCase& c = GetParam();
  if (c.root_only && !is_root())
    GTEST_SKIP() << "only root can give the player a file of a group the player is not in";
  if (c.as_player) REQUIRE_PLAYER();
  TempDir elsewhere(TempDir::stay, "elsewhere");
  ::chmod(elsewhere.path().c_str(), 0777);
  Table want = old_file_and_an_entry();
  std::string target = c.prepare(dir.path(), elsewhere.path());
  struct stat link_before, before;
  ASSERT_EQ(::lstat("score.dat", &link_before), 0);
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  std::vector<std::string> here = files_in("."), there = files_in(elsewhere.path());
  char link_to[256] = {0}, link_to_after[256] = {0};
  if (S_ISLNK(link_before.st_mode)) {
    ASSERT_GT(::readlink("score.dat", link_to, sizeof link_to - 1), 0);
  }

  if (c.as_player) {
    ASSERT_EQ(as_player([] { return fisi(2); }), 0);
  } else {
    ASSERT_EQ(fisi(2), 0);
    EXPECT_EQ(memory_table(), want);
  }

  EXPECT_EQ(read_bytes(target), encoded(want));
  if (c.also) {
    EXPECT_EQ(read_bytes(c.also), encoded(want));
  }
  struct stat link_after, after;
  ASSERT_EQ(::lstat("score.dat", &link_after), 0);
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(link_after.st_mode & S_IFMT, link_before.st_mode & S_IFMT);
  if (S_ISLNK(link_before.st_mode)) {
    EXPECT_EQ(link_after.st_ino, link_before.st_ino) << "the link itself stays";
    ASSERT_GT(::readlink("score.dat", link_to_after, sizeof link_to_after - 1), 0);
    EXPECT_STREQ(link_to_after, link_to);
  }
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  if (c.group_kept) {
    EXPECT_EQ(after.st_gid, before.st_gid);
  } else {
    EXPECT_EQ(after.st_gid, test_player);
  }
  if (c.in_place) {
    EXPECT_EQ(after.st_ino, before.st_ino);
  } else {
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, not written over";
  }
  EXPECT_EQ(files_in("."), here);
  EXPECT_EQ(files_in(elsewhere.path()), there);
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFile, Kept,
    ::testing::Values(
        KeptCase{"a_link_to_a_file_elsewhere", false, false,
                 [](const std::string&, const std::string& e) {
                   std::string t = e + "/table.dat";
                   ::rename("score.dat", t.c_str());
                   made(::symlink(t.c_str(), "score.dat"), "symlink");
                   return t;
                 },
                 false, true, nullptr},
        KeptCase{"a_chain_of_links", false, false,
                 [](const std::string&, const std::string& e) {
                   std::string t = e + "/table.dat";
                   ::rename("score.dat", t.c_str());
                   made(::symlink(t.c_str(), "middle.dat"), "symlink");
                   made(::symlink("middle.dat", "score.dat"), "symlink");
                   return t;
                 },
                 false, true, nullptr},
        KeptCase{"a_relative_link_into_a_subfolder", false, false,
                 [](const std::string&, const std::string&) {
                   ::mkdir("sub", 0755);
                   ::rename("score.dat", "sub/table.dat");
                   made(::symlink("sub/table.dat", "score.dat"), "symlink");
                   return std::string("sub/table.dat");
                 },
                 false, true, nullptr},
        KeptCase{"permissions_owner_and_group", false, false,
                 [](const std::string&, const std::string&) {
                   ::chmod("score.dat", 0640);
                   if (is_root()) {
                     EXPECT_EQ(::chown("score.dat", test_player, test_player), 0);
                   } else {
                     // A group of the player's other than the one a new file gets.
                     gid_t groups[64];
                     int n = ::getgroups(64, groups);
                     for (int k = 0; k < n; k++)
                       if (groups[k] != ::getegid()) {
                         EXPECT_EQ(::chown("score.dat", (uid_t)-1, groups[k]), 0);
                         break;
                       }
                   }
                   return std::string("score.dat");
                 },
                 false, true, nullptr},
        // The player's file in a group the player is not in: the new file
        // cannot have that group and gets the player's.
        KeptCase{"a_group_the_player_is_not_in", true, true,
                 [](const std::string&, const std::string&) {
                   EXPECT_EQ(::chown("score.dat", test_player, 0), 0);
                   ::chmod("score.dat", 0664);
                   return std::string("score.dat");
                 },
                 false, false, nullptr},
        KeptCase{"a_second_name", false, false,
                 [](const std::string&, const std::string&) {
                   made(::link("score.dat", "second.dat"), "link");
                   return std::string("score.dat");
                 },
                 true, true, "second.dat"},
        KeptCase{"a_read_only_folder", true, false,
                 [](const std::string& d, const std::string&) {
                   give_to_player("score.dat");
                   ::chmod("score.dat", 0644);
                   ::chmod(d.c_str(), 0555);
                   return std::string("score.dat");
                 },
                 true, true, nullptr},
        // The link's folder is closed, the file's is not: the file is
        // replaced in its own folder.
        KeptCase{"a_link_from_a_read_only_folder", true, false,
                 [](const std::string& d, const std::string& e) {
                   std::string t = e + "/table.dat";
                   ::rename("score.dat", t.c_str());
                   give_to_player(t.c_str());
                   made(::symlink(t.c_str(), "score.dat"), "symlink");
                   ::chmod(d.c_str(), 0555);
                   return t;
                 },
                 false, true, nullptr}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.what); });

// ---- the save's own new file ----

// The names the save is given for its new file, one after another; the
// last one again when they run out.
std::vector<std::string> planned;
size_t planned_used = 0;
void planned_suffix(char suffix[7]) {
  const std::string& s = planned[planned_used < planned.size() ? planned_used : planned.size() - 1];
  planned_used++;
  std::snprintf(suffix, 7, "%s", s.c_str());
}

// Whatever stands under a name the new file might get, the save neither
// writes through it nor takes it away.
TEST_F(ScoreFile, ThingsPlantedUnderItsNamesAreLeftAlone) {
  TempDir elsewhere(TempDir::stay, "victim");
  std::string victim = elsewhere / "victim.dat";
  write_bytes(victim, Bytes{'v', 'i', 'c', 't', 'i', 'm'});
  Table want = old_file_and_an_entry();
  made(::symlink(victim.c_str(), ".score.dat.tmp-Linked"), "symlink");
  made(::symlink((elsewhere / "made.dat").c_str(), ".score.dat.tmp-Dangle"), "symlink");
  ::mkdir(".score.dat.tmp-Folder", 0755);
  ::mkfifo(".score.dat.tmp-Pipe00", 0666);
  std::string planted = listing(".");
  planned = {"Linked", "Dangle", "Folder", "Pipe00", "Free00"};
  planned_used = 0;
  posix_temp_suffix = planned_suffix;

  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(planned_used, 5u) << "every planted name was tried and passed over";
  EXPECT_EQ(read_bytes("score.dat"), encoded(want));
  EXPECT_EQ(read_bytes(victim), (Bytes{'v', 'i', 'c', 't', 'i', 'm'}));
  EXPECT_EQ(files_in(elsewhere.path()), std::vector<std::string>{"victim.dat"});
  // The planted names as they were; score.dat is a new file.
  ::unlink("score.dat");
  std::string now = listing(".");
  std::string planted_only = planted.substr(0, planted.find("score.dat mode"));
  EXPECT_EQ(now, planted_only);

  // With every name taken the save gives up and changes nothing.
  write_bytes("score.dat", encoded(old_table));
  ASSERT_EQ(fisi(1), 0);
  enter("newcomer", 65);
  planned = {"Linked"};
  planned_used = 0;
  std::string before = listing(".");
  EXPECT_EQ(fisi(2), 1);
  EXPECT_GE(planned_used, 10u);
  EXPECT_EQ(listing("."), before);
  EXPECT_EQ(read_bytes(victim), (Bytes{'v', 'i', 'c', 't', 'i', 'm'}));
}

// The new files of saves that were killed go when the game starts and when
// it saves; nothing else does, whatever its name.
TEST_F(ScoreFile, LeftoversOfKilledSavesGo) {
  TempDir elsewhere(TempDir::stay, "victim");
  std::string victim = elsewhere / "victim.dat";
  write_bytes(victim, Bytes{'v'});
  old_file_and_an_entry();
  const std::vector<std::string> leftovers = {".score.dat.tmp-Ab3dE9", ".score.dat.tmp-000000",
                                              ".score.dat.tmp-zzzzzz"};
  for (const std::string& name : leftovers) write_bytes(name, Bytes(100, 0x40));
  // Not ours: another length, another character, another file's, the old
  // fixed name, and no plain file.
  for (const char* name : {".score.dat.tmp-Ab3dE", ".score.dat.tmp-Ab3dE90",
                           ".score.dat.tmp-Ab-dE9", ".table.dat.tmp-Ab3dE9", "score.dat.tmp-Ab3dE9",
                           "score.dat.tmp"})
    write_bytes(name, Bytes{'k'});
  ::mkdir(".score.dat.tmp-Folder", 0755);
  ::mkdir(".score.dat.tmp-Folder/inside", 0755);
  made(::symlink(victim.c_str(), ".score.dat.tmp-Linked"), "symlink");
  std::vector<std::string> others = files_in(".");
  for (const std::string& name : leftovers)
    others.erase(std::find(others.begin(), others.end(), name));

  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(files_in("."), others);
  EXPECT_EQ(files_in(".score.dat.tmp-Folder"), std::vector<std::string>{"inside"});
  EXPECT_EQ(read_bytes(victim), Bytes{'v'});

  write_bytes(leftovers[0], Bytes(153, 0x40));
  enter("newcomer", 65);
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(files_in("."), others);
}

// The new file goes beside the file it replaces, where the link leads, and
// so are a killed save's leftovers removed there.
TEST_F(ScoreFile, LeftoversGoBesideTheFileALinkLeadsTo) {
  TempDir elsewhere(TempDir::stay, "target");
  Table want = old_file_and_an_entry();
  std::string t = elsewhere / "table.dat";
  ::rename("score.dat", t.c_str());
  made(::symlink(t.c_str(), "score.dat"), "symlink");
  write_bytes(elsewhere / ".table.dat.tmp-Killed", Bytes(10, 0x40));
  write_bytes(".score.dat.tmp-Killed", Bytes(10, 0x40));   // no file of ours is named so here
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(read_bytes(t), encoded(want));
  EXPECT_EQ(files_in(elsewhere.path()), std::vector<std::string>{"table.dat"});
  EXPECT_EQ(files_in("."), (std::vector<std::string>{".score.dat.tmp-Killed", "score.dat"}));
}

// The table that comes with the game: ten names of ten characters, scores
// going down and not all zero, and exactly the bytes the game writes.
TEST_F(ScoreFile, TheShippedTableIsValid) {
  Bytes shipped = read_bytes(std::string(MIBO_SOURCE_DIR) + "/data/score.dat");
  ASSERT_EQ(shipped.size(), 153u);
  write_bytes("score.dat", shipped);
  ASSERT_EQ(fisi(1), 0);
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(std::strlen(nume[k]), 10u) << k;
    for (int n = 0; n < 10; n++) {
      EXPECT_GE((unsigned char)nume[k][n], 32) << k;
      EXPECT_LE((unsigned char)nume[k][n], 126) << k;
    }
    EXPECT_NE(nume[k][0], ' ') << k;
    if (k > 0) {
      EXPECT_LT(pct[k], pct[k - 1]) << k;
    }
  }
  EXPECT_GT(pct[9], 0);
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(read_bytes("score.dat"), shipped);
}

// The error window: drawn over the middle of the board, two tones, five
// seconds, then the board painted back.
TEST(ErrorWindow, ShowsTheMessageForFiveSeconds) {
  struct Case {
    int16_t status;
    int x;
    const char* message;
  };
  for (Case c : {Case{1, 320, "Cannot find file \"score.dat\" !"},
                 Case{2, 316, "The file \"score.dat\" is fault !"}}) {
    fresh_machine();
    sunet = 1;
    WaitSpy spy(platform_backend());
    std::vector<uint8_t> during;
    spy.on_wait = [&](uint64_t, uint64_t len) {
      if (len == 5000) during = screen_copy();
    };
    platform_use(&spy);
    uint64_t t0 = headless_now_ms();
    iesit(c.status);
    uint64_t took = headless_now_ms() - t0;
    platform_use(spy.inner);

    ASSERT_EQ(during.size(), (size_t)SCREEN_W * SCREEN_H) << c.status;
    EXPECT_TRUE(text_at(during, 416, 205, "ERROR", 14, 12)) << c.status;
    EXPECT_TRUE(text_at(during, c.x, 240, c.message, 14, 12)) << c.status;
    EXPECT_EQ(pixel(during, 300, 240), 12);   // the light red client area
    EXPECT_EQ(pixel(during, 287, 230), 12);   // the frame's light bevel
    EXPECT_EQ(pixel(during, 586, 230), 4);    // and its dark one

    std::vector<Tone> log = tones();
    ASSERT_EQ(log.size(), 2u) << c.status;
    EXPECT_EQ(log[0].hz, 1500);
    EXPECT_EQ(log[0].length_ms, 200);
    EXPECT_EQ(log[1].hz, 900);
    EXPECT_EQ(log[1].length_ms, 400);
    EXPECT_EQ(sound_log().size(), 4u) << c.status;
    EXPECT_GE(took, 5600u);
    EXPECT_LE(took, 5610u);
    // Painted over by the board: no trace of the message is left.
    EXPECT_EQ(count_color(286, 182, 588, 284, 14), 0) << c.status;
    EXPECT_EQ(count_color(286, 182, 588, 284, 12), 0) << c.status;
  }
}

}  // namespace
