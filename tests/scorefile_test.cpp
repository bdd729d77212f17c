// The Top 10 file: its bytes, loading good, short and faulty files, saves
// that fail or are cut off part way, and the error window.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "clock/switches.h"
#include "platform/backend.h"
#include "platform/files_posix.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "scores/scorefile.h"
#include "state/globals.h"
#include "support.h"
#include "tone_log.h"
#include "watch.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

Bytes read_bytes(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

void write_bytes(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!b.empty()) {
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
  }
  std::fclose(f);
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

// Every test runs in a folder of its own: the game reads and writes
// "score.dat" in the current directory.
class ScoreFile : public ::testing::Test {
 protected:
  TempDir dir{TempDir::enter};
  void SetUp() override {
    fresh_machine();
    posix_write = ::write;
  }
  void TearDown() override { posix_write = ::write; }
};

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
  EXPECT_FALSE(exists("score.dat.tmp"));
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

const char* const old_names[10] = {"oldfirst  ", "oldsecond ", "oldthird  ", "oldfourth ",
                                   "oldfifth  ", "oldsixth  ", "oldsevnth ", "oldeighth ",
                                   "oldninth  ", "oldtenth  "};
const int16_t old_scores[10] = {90, 80, 70, 60, 50, 40, 30, 20, 10, 5};

// The old file on disk, and a new table in memory.
Bytes old_file_and_new_table(void) {
  set_table(old_names, old_scores);
  EXPECT_EQ(fisi(2), 0);
  Bytes old = read_bytes("score.dat");
  EXPECT_EQ(old.size(), 153u);
  set_table(known_names, known_scores);
  return old;
}

TEST_F(ScoreFile, AFullDiskAtAnyByteKeepsTheOldFile) {
  for (size_t n = 0; n <= 152; n++) {
    Bytes old = old_file_and_new_table();
    write_limit = n;
    written_so_far = 0;
    posix_write = failing_writer;
    EXPECT_NE(fisi(2), 0) << n;
    posix_write = ::write;
    EXPECT_EQ(read_bytes("score.dat"), old) << n;
    EXPECT_FALSE(exists("score.dat.tmp")) << n;
    // The table in memory is the master copy and stays as it was.
    for (int k = 0; k < 10; k++) {
      EXPECT_EQ(std::strncmp(nume[k], known_names[k], 10), 0) << n;
      EXPECT_EQ(pct[k], known_scores[k]) << n;
    }
  }
  // The next save that works writes the new table whole.
  ASSERT_EQ(fisi(2), 0);
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[0], 32767);
  EXPECT_STREQ(nume[1], "ABCDEFGHIJ");
}

TEST_F(ScoreFile, AProgramKilledAtAnyByteLeavesTheOldFile) {
  for (size_t n = 0; n <= 153; n++) {
    Bytes old = old_file_and_new_table();
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      write_limit = n;
      written_so_far = 0;
      posix_write = dying_writer;
      fisi(2);
      _exit(0);   // not reached: the writer dies first
    }
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 7) << n;
    EXPECT_EQ(read_bytes("score.dat"), old) << "killed after " << n << " bytes";
  }
  // A leftover of a killed save does not stand in the way of the next one.
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(read_bytes("score.dat").size(), 153u);
  EXPECT_FALSE(exists("score.dat.tmp"));
  ASSERT_EQ(fisi(1), 0);
  EXPECT_EQ(pct[0], 32767);
}

TEST_F(ScoreFile, AWriteThatStallsFails) {
  Bytes old = old_file_and_new_table();
  posix_write = stalled_writer;
  EXPECT_EQ(fisi(2), 2);
  posix_write = ::write;
  EXPECT_EQ(read_bytes("score.dat"), old);
  EXPECT_FALSE(exists("score.dat.tmp"));
}

TEST_F(ScoreFile, ShortAndInterruptedWritesStillSave) {
  set_table(known_names, known_scores);
  writer_calls = 0;
  posix_write = trickle_writer;
  EXPECT_EQ(fisi(2), 0);
  posix_write = ::write;
  EXPECT_GT(writer_calls, 153);
  Bytes trickled = read_bytes("score.dat");
  ASSERT_EQ(fisi(2), 0);
  EXPECT_EQ(trickled, read_bytes("score.dat"));
}

// Where "score.dat" cannot be replaced, the save says so as a file that
// cannot be opened, and nothing on disk changes.
TEST_F(ScoreFile, SaveOverAFolderFails) {
  ASSERT_EQ(mkdir("score.dat", 0755), 0);
  set_table(known_names, known_scores);
  EXPECT_EQ(fisi(2), 1);
  struct stat st;
  ASSERT_EQ(stat("score.dat", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(exists("score.dat.tmp"));
  EXPECT_EQ(pct[0], 32767);
}

TEST_F(ScoreFile, SaveWithoutRoomForItsNewFileFails) {
  Bytes old = old_file_and_new_table();
  ASSERT_EQ(mkdir("score.dat.tmp", 0755), 0);
  EXPECT_EQ(fisi(2), 1);
  EXPECT_EQ(read_bytes("score.dat"), old);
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
