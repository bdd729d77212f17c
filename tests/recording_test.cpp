// SPDX-License-Identifier: MIT
// Recordings: what the services answered comes back the same in a replay,
// unchanged answers cost nothing, a replay that reads the services in
// another order stops and says where, and a file that is not a whole
// recording of this program is refused with a reason, never read past its
// end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "recorder/recording.h"
#include "support.h"

#include <sys/stat.h>

namespace {

// What a run of service calls answered, in order.
struct Answers {
  std::vector<int64_t> v;
  bool operator==(const Answers& o) const { return v == o.v; }
};

void copy_in(void* ctx, const unsigned char* current, size_t got, unsigned char* out) {
  std::string* seen = static_cast<std::string*>(ctx);
  *seen = current ? std::string((const char*)current, got) : std::string("(none)");
  std::memset(out, 'N', 4);
}

// A short session's calls: the mouse moving and clicking, keys, the clocks
// while time goes by, a file read and an update, tones. `live` feeds the
// input between the calls; a replay calls the same services without it.
Answers session(bool live) {
  Answers a;
  int16_t x, y, b;
  std::mt19937 hand(7);
  a.v.push_back(dos::mouse_reset());
  for (int i = 0; i < 3000; i++) {
    if (live) {
      input_mouse_at((int)(hand() % 640), (int)(hand() % 480));
      input_buttons(i % 17 == 0 ? 1 : 0);
      if (i % 40 == 0) input_key((uint16_t)(0x1E00 | ('a' + i / 40 % 26)));
    }
    dos::mouse_read(&x, &y, &b);
    a.v.insert(a.v.end(), {x, y, b});
    if (dos::kb_check()) a.v.push_back(dos::kb_read());
    struct time t;
    dos::gettime(&t);
    a.v.insert(a.v.end(), {t.ti_hour, t.ti_min, t.ti_sec, t.ti_hund});
    if (i % 1000 == 0) {
      dos::sound((int16_t)(440 + i));
      dos::delay(30);
      dos::nosound();
    }
    dos::delay(7);
  }
  dos::randomize();
  a.v.push_back(dos::rand());
  uint8_t h, m, s;
  dos::rtc_time(&h, &m, &s);
  a.v.insert(a.v.end(), {h, m, s});
  unsigned char buf[64];
  size_t got = 0;
  a.v.push_back(file_read("score.dat", buf, sizeof buf, &got));
  a.v.push_back((int64_t)got);
  for (size_t i = 0; i < got; i++) a.v.push_back(buf[i]);
  std::string seen;
  a.v.push_back(file_update("score.dat", 4, copy_in, &seen));
  for (char c : seen) a.v.push_back(c);
  a.v.push_back(dos::quit_requests());
  return a;
}

std::vector<unsigned char> record_session(Answers* answers) {
  recording_start("headless");
  *answers = session(true);
  std::vector<unsigned char> bytes = recording_encode_now();
  recording_stop();
  return bytes;
}

std::string read_all(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return "(missing)";
  char c[256];
  size_t n;
  while ((n = std::fread(c, 1, sizeof c, f)) > 0) s.append(c, n);
  std::fclose(f);
  return s;
}

void put_varint(std::vector<unsigned char>* o, uint64_t v) {
  while (v >= 0x80) {
    o->push_back((unsigned char)(v | 0x80));
    v >>= 7;
  }
  o->push_back((unsigned char)v);
}

// A file around the entries `body`, whole and with the right checksum, so
// that the entries themselves are what the reader has to judge.
std::vector<unsigned char> wrap(const std::vector<unsigned char>& body, uint64_t format = 1) {
  std::vector<unsigned char> out = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A};
  put_varint(&out, format);
  put_varint(&out, 5);
  out.insert(out.end(), {'1', '.', '0', '.', '0'});
  put_varint(&out, 0);  // started at 1970-01-01 00:00
  put_varint(&out, 8);
  out.insert(out.end(), {'h', 'e', 'a', 'd', 'l', 'e', 's', 's'});
  uLongf packed_n = compressBound((uLong)body.size());
  std::vector<unsigned char> packed(packed_n);
  compress2(packed.data(), &packed_n, body.data(), (uLong)body.size(), 9);
  put_varint(&out, body.size());
  put_varint(&out, packed_n);
  out.insert(out.end(), packed.begin(), packed.begin() + (long)packed_n);
  uint32_t crc = (uint32_t)crc32(0, out.data(), (uInt)out.size());
  for (int i = 0; i < 4; i++) out.push_back((unsigned char)(crc >> (8 * i)));
  return out;
}

bool decodes(const std::vector<unsigned char>& bytes, std::string* err) {
  Recording rec;
  err->clear();
  return recording_decode(bytes.data(), bytes.size(), &rec, err);
}

TEST(Recording, ReplayGivesTheRecordedAnswersAndWritesNoFile) {
  TempDir dir(TempDir::enter);
  {
    FILE* f = std::fopen("score.dat", "wb");
    std::fputs("TABLE", f);
    std::fclose(f);
  }
  fresh_machine();
  Answers recorded;
  std::vector<unsigned char> bytes = record_session(&recorded);
  ASSERT_EQ(read_all("score.dat"), "NNNN");  // the recorded run did update it

  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  EXPECT_EQ(rec.header.format, RECORDING_FORMAT);
  EXPECT_EQ(rec.header.backend, "headless");
  EXPECT_EQ(rec.header.start_wall_ms, 794577600000);  // 1995-03-07 12:00:00

  // On another day, with the file changed and no input at all, the replay
  // still sees what the recorded run saw, and leaves the file alone.
  {
    FILE* f = std::fopen("score.dat", "wb");
    std::fputs("OTHER", f);
    std::fclose(f);
  }
  fresh_machine("2001-01-01 00:00:00");
  replay_start(rec, "");
  Answers replayed = session(false);
  EXPECT_EQ(replay_finish(), "");
  EXPECT_TRUE(replayed == recorded);
  EXPECT_EQ(read_all("score.dat"), "OTHER");
}

TEST(Recording, ReplayedUpdateGoesToTheScratchFolderOnly) {
  TempDir dir(TempDir::enter);
  TempDir scratch;
  fresh_machine();
  Answers recorded;
  std::vector<unsigned char> bytes = record_session(&recorded);
  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  std::remove("score.dat");
  fresh_machine();
  replay_start(rec, scratch.path());
  session(false);
  EXPECT_EQ(replay_finish(), "");
  EXPECT_EQ(read_all(scratch / "score.dat"), "NNNN");
  EXPECT_EQ(read_all("score.dat"), "(missing)");
}

TEST(Recording, UnchangedAnswersCostNothing) {
  fresh_machine();
  recording_start("headless");
  int16_t x, y, b;
  for (int i = 0; i < 100000; i++) {
    dos::mouse_read(&x, &y, &b);
    dos::kb_check();
    dos::quit_requests();
  }
  std::vector<unsigned char> idle = recording_encode_now();
  recording_stop();
  // The header, the first mouse answer and a few call-count checks: all
  // that 300,000 calls with the same answers leave is their checks' hashes.
  EXPECT_LT(idle.size(), 600u);
  std::string err;
  EXPECT_TRUE(decodes(idle, &err)) << err;
}

// Changes one to four random bytes at a time, anywhere: every such file is
// refused with a reason.
void expect_changes_refused(const std::vector<unsigned char>& good, const char* what) {
  std::mt19937 rng(1995);
  std::string err;
  for (int trial = 0; trial < 2000; trial++) {
    std::vector<unsigned char> bad = good;
    int changes = 1 + (int)(rng() % 4);
    bool changed = false;
    for (int c = 0; c < changes; c++) {
      size_t at = rng() % bad.size();
      unsigned char to = (unsigned char)rng();
      changed |= bad[at] != to;
      bad[at] = to;
    }
    if (!changed) continue;
    EXPECT_FALSE(decodes(bad, &err)) << what << ", trial " << trial;
    EXPECT_FALSE(err.empty());
  }
}

// Replays a cut recording to its end, which ends the program.
void replay_to_the_cut(const Recording& rec) {
  fresh_machine();
  replay_start(rec, "");
  session(false);
}

TEST(Recording, ACutFileReplaysToItsLastWholeBlockAndSaysSo) {
  TempDir dir(TempDir::enter);
  fresh_machine();
  Answers recorded;
  std::vector<unsigned char> good = record_session(&recorded);
  Recording whole;
  std::string err;
  ASSERT_TRUE(recording_decode(good.data(), good.size(), &whole, &err)) << err;
  ASSERT_FALSE(whole.cut);

  // Cut at every byte: within the header it is refused; after it, the
  // entries kept are those of the whole blocks before the cut, a part of
  // the session's from its start, and their time grows block by block.
  size_t header_end = 0;
  std::vector<size_t> block_ends;  // where a block ends: a cut there keeps it
  size_t kept_before = 0;
  int64_t ms_before = 0;
  for (size_t n = 0; n < good.size(); n++) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + (long)n);
    Recording rec;
    if (!recording_decode(cut.data(), cut.size(), &rec, &err)) {
      ASSERT_EQ(header_end, 0u) << "cut at " << n << " refused after its header: " << err;
      EXPECT_NE(err.find(n < 8 ? "not a recording" : "cut short"), std::string::npos)
          << "cut at " << n << ": " << err;
      continue;
    }
    if (header_end == 0) header_end = n;
    ASSERT_TRUE(rec.cut) << "cut at " << n;
    ASSERT_LE(rec.body.size(), whole.body.size());
    ASSERT_TRUE(std::equal(rec.body.begin(), rec.body.end(), whole.body.begin())) << n;
    ASSERT_GE(rec.kept_ms, ms_before) << n;
    if (rec.body.size() != kept_before) block_ends.push_back(n);
    kept_before = rec.body.size();
    ms_before = rec.kept_ms;
    double said = -1;
    char rest[64] = "";
    std::string note = recording_cut_note(rec);
    ASSERT_EQ(std::sscanf(note.c_str(), "ends after %lf s: %63[^\n]", &said, rest), 2) << note;
    EXPECT_STREQ(rest, "the rest was not written");
    EXPECT_NEAR(said, (double)rec.kept_ms / 1000.0, 0.051) << note;
  }
  // The session of some 25 s was written a block at least every second.
  EXPECT_GE(block_ends.size(), 20u);
  EXPECT_GT(header_end, 8u);
  ASSERT_GE(ms_before, 20000);

  // A cut file's replay gives the recorded answers up to its cut, then ends
  // the program as a finished replay does, and says where it ends.
  std::vector<unsigned char> half(good.begin(), good.begin() + (long)block_ends[10]);
  Recording rec;
  ASSERT_TRUE(recording_decode(half.data(), half.size(), &rec, &err)) << err;
  EXPECT_EXIT(replay_to_the_cut(rec), ::testing::ExitedWithCode(0),
              "^the recording ends after [0-9]+\\.[0-9] s: the rest was not written\n$");

  // A block changed anywhere is refused by its checksums, named.
  for (size_t k = 1; k < 4; k++) {
    for (size_t at : {block_ends[k - 1] + 1, (block_ends[k - 1] + block_ends[k]) / 2,
                      block_ends[k] - 2}) {
      std::vector<unsigned char> bad = good;
      bad[at] ^= 0x10;
      EXPECT_FALSE(decodes(bad, &err)) << "changed at " << at;
      EXPECT_NE(err.find("damaged: block " + std::to_string(k + 1)), std::string::npos)
          << "changed at " << at << ": " << err;
    }
  }
  expect_changes_refused(good, "blocks");
}

size_t file_size(const std::string& path) { return read_all(path).size(); }

// The session's file from its start: a new file under the name at once,
// blocks added as play goes (a second after a block's first entry) and
// readable at any moment as a cut recording, whole when the recording
// stops, and then the same as a copy made at that moment.
TEST(Recording, AKeptFileIsWrittenAsTheSessionGoes) {
  TempDir dir(TempDir::enter);
  fresh_machine();
  std::string err;
  recording_start("headless");
  EXPECT_FALSE(recording_keep(dir / "no-such-folder/game.rec", &err));
  EXPECT_NE(err.find("no-such-folder/game.rec"), std::string::npos) << err;
  ASSERT_TRUE(recording_keep(dir / "game.rec", &err)) << err;
  size_t head = file_size(dir / "game.rec");
  EXPECT_GT(head, 8u);
  int16_t x, y, b;
  Recording rec;
  std::vector<size_t> sizes;
  for (int second = 0; second < 5; second++) {
    input_mouse_at(10 * second, 20);
    dos::mouse_read(&x, &y, &b);
    dos::delay(1100);
    dos::mouse_read(&x, &y, &b);  // a call after the second: the block goes out
    sizes.push_back(file_size(dir / "game.rec"));
    ASSERT_TRUE(recording_load((dir / "game.rec").c_str(), &rec, &err)) << err;
    EXPECT_TRUE(rec.cut);
    EXPECT_GE(rec.kept_ms, 1100 * second) << second;
  }
  for (size_t i = 1; i < sizes.size(); i++) EXPECT_GT(sizes[i], sizes[i - 1]) << i;
  std::vector<unsigned char> copy = recording_encode_now();
  recording_stop();
  std::string whole = read_all(dir / "game.rec");
  EXPECT_EQ(whole, std::string(copy.begin(), copy.end()));
  ASSERT_TRUE(recording_load((dir / "game.rec").c_str(), &rec, &err)) << err;
  EXPECT_FALSE(rec.cut);
}

// The name is reached by a rename, as every save's: a link there is
// followed (and stays a link), the mode of the file it replaces is kept,
// and a file another copy of the game put under the name meanwhile is
// replaced by this session as it ends.
TEST(Recording, AKeptFileTakesItsNameAsASaveDoes) {
  TempDir dir(TempDir::enter);
  fresh_machine();
  std::string err;
  ASSERT_EQ(::system("echo old >target.rec && chmod 600 target.rec && "
                     "ln -s target.rec last.rec && echo old >mine.rec"),
            0);
  recording_start("headless");
  ASSERT_TRUE(recording_keep(dir / "last.rec", &err)) << err;
  ASSERT_TRUE(recording_keep(dir / "mine.rec", &err)) << err;
  struct stat st;
  ASSERT_EQ(::lstat("last.rec", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("target.rec", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Another copy's session takes the name mine.rec.
  ASSERT_EQ(::system("echo theirs >mine.rec.new && mv mine.rec.new mine.rec"), 0);
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  recording_stop();
  Recording rec;
  EXPECT_TRUE(recording_load("target.rec", &rec, &err)) << err;
  EXPECT_FALSE(rec.cut);
  EXPECT_TRUE(recording_load("mine.rec", &rec, &err)) << err;
  EXPECT_EQ(read_all("target.rec"), read_all("mine.rec"));
  // Nothing left beside them.
  EXPECT_EQ(::system("test $(ls -A | wc -l) -eq 3"), 0);
}

TEST(Recording, TheFormatBeforeIsReadWholeOrNotAtAll) {
  TempDir dir(TempDir::enter);
  fresh_machine();
  Answers recorded;
  std::vector<unsigned char> blocks = record_session(&recorded);
  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_decode(blocks.data(), blocks.size(), &rec, &err)) << err;
  // The same entries in one piece, as the program before wrote them.
  std::vector<unsigned char> good = wrap(rec.body, RECORDING_FORMAT_WHOLE);
  Recording old;
  ASSERT_TRUE(recording_decode(good.data(), good.size(), &old, &err)) << err;
  EXPECT_EQ(old.header.format, RECORDING_FORMAT_WHOLE);
  EXPECT_EQ(old.body, rec.body);
  EXPECT_FALSE(old.cut);
  for (size_t n = 0; n < good.size(); n++) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + (long)n);
    EXPECT_FALSE(decodes(cut, &err)) << "cut at " << n;
    EXPECT_FALSE(err.empty()) << "cut at " << n;
  }
  expect_changes_refused(good, "one piece");
}

TEST(Recording, TheReaderJudgesEveryEntry) {
  // Bodies inside a whole file with a good checksum: the entries' own faults.
  // Tags are (calls since the previous entry) << 4 | kind.
  struct Case {
    const char* what;
    std::vector<unsigned char> body;
    const char* message;
  };
  const std::vector<unsigned char> end = {0x0F, 0x00, 0x00, 0x00, 0x00};
  auto with_end = [&](std::vector<unsigned char> b) {
    b.insert(b.end(), end.begin(), end.end());
    return b;
  };
  const Case cases[] = {
      {"no entries and no end", {}, "it has no end"},
      {"entries and no end", {0x14, 0x02}, "it has no end"},
      {"a pointer entry that changes nothing", with_end({0x1E, 0x00}), "malformed"},
      {"a pointer entry with buttons", with_end({0x1E, 0x04, 0x02}), "malformed"},
      {"a mouse entry that changes nothing", with_end({0x12, 0x00}), "malformed"},
      {"a pointer far off the screen", with_end({0x12, 0x01, 0xFF, 0xFF, 0x07}), "out of range"},
      {"buttons beyond three", with_end({0x12, 0x04, 0x20}), "out of range"},
      {"a key code beyond 16 bits", with_end({0x15, 0x80, 0x80, 0x10}), "out of range"},
      {"a file read longer than any file",
       with_end({0x1C, 0x01, 's', 0x00, 0xFF, 0xFF, 0xFF, 0x7F}), "too long"},
      {"a file read cut short", with_end({0x1C, 0x01, 's', 0x00, 0x40, 1, 2}), "ends in the middle"},
      {"a name longer than any name", with_end({0x1C, 0xFF, 0x7F}), "too long"},
      {"a number of eleven bytes",
       with_end({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), "too"},
      {"a clock a million years on", with_end({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       "out of range"},
      {"two entries for one call", with_end({0x14, 0x02, 0x04, 0x00}), "same call"},
      {"bytes after the end", {0x0F, 0, 0, 0, 0, 0x00}, "after its end"},
      // A change of the mouse so large that adding it would overflow.
      {"a mouse change beyond any screen",
       with_end({0x12, 0x01, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "out of range"},
      {"two mouse changes that cancel out past 64 bits",
       with_end({0x12, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x01,
                 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "out of range"},
      // The end 2^40 calls away: a replay would poll for hours to reach it.
      {"an end beyond any session's calls",
       {0x8F, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0, 0, 0}, "too large"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(decodes(wrap(c.body), &err)) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }

  // The same entries in a block: a file whose blocks end before its end is
  // a cut one, and read as such.
  for (const Case& c : cases) {
    std::string err;
    Recording rec;
    std::vector<unsigned char> file = recording_bytes::recording_pack(RecordingHeader(), c.body);
    bool ok = recording_decode(file.data(), file.size(), &rec, &err);
    if (std::strcmp(c.message, "it has no end") == 0 && !c.body.empty()) {
      EXPECT_TRUE(ok && rec.cut) << c.what << ": " << err;
      continue;
    }
    EXPECT_FALSE(ok) << c.what << " in a block";
    EXPECT_NE(err.find(c.body.empty() ? "too large" : c.message), std::string::npos)
        << c.what << " in a block: " << err;
  }

  std::string err;
  EXPECT_TRUE(decodes(wrap(end), &err)) << err;
  EXPECT_FALSE(decodes(wrap(end, 3), &err));
  EXPECT_NE(err.find("format 3"), std::string::npos) << err;
  // The most entries a body may hold: the body's bound holds the count
  // (each entry at least a byte; a key check's two), within the entries'
  // own; one entry more is refused.
  const uint64_t most_entries = (recording_bytes::MAX_BODY - end.size()) / 2;
  ASSERT_LE(most_entries, recording_bytes::MAX_ENTRIES);
  std::vector<unsigned char> many;
  for (uint64_t i = 0; i < most_entries; i++)
    many.insert(many.end(), {0x14, (unsigned char)(i & 1 ? 0 : 2)});
  std::vector<unsigned char> most = many;
  most.insert(most.end(), end.begin(), end.end());
  Recording full;
  std::vector<unsigned char> most_file = wrap(most);
  ASSERT_TRUE(recording_decode(most_file.data(), most_file.size(), &full, &err)) << err;
  RecordingEntries listed(full);
  RecordedEntry entry;
  uint64_t listed_n = 0;
  while (listed.next(&entry)) listed_n++;
  EXPECT_EQ(listed_n, most_entries + 1);
  many.insert(many.end(), {0x14, (unsigned char)(most_entries & 1 ? 0 : 2)});
  many.insert(many.end(), end.begin(), end.end());
  EXPECT_FALSE(decodes(wrap(many), &err));
  EXPECT_NE(err.find("too large"), std::string::npos) << err;

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  EXPECT_FALSE(decodes(png, &err));
  EXPECT_EQ(err, "not a recording of this game");
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A header that gives a body of n bytes, packed into p, and then nothing.
std::vector<unsigned char> header_giving(uint64_t n, uint64_t p) {
  std::vector<unsigned char> out = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A, 1, 0, 0, 0};
  put_varint(&out, n);
  put_varint(&out, p);
  return out;
}

TEST(Recording, TheLoaderReadsNoMoreThanTheHeaderAllows) {
  TempDir dir(TempDir::enter);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  std::vector<unsigned char> body = {0x0F, 0, 0, 0, 0};
  std::vector<unsigned char> good = wrap(body);
  std::vector<unsigned char> longer = good;
  longer.insert(longer.end(), 1 << 20, 0);
  std::vector<unsigned char> foreign(1 << 20, 0);
  const Case cases[] = {
      {"a good file", good, ""},
      {"a good file and a megabyte more", longer, "its length is not the one it gives"},
      {"a megabyte of zeros", foreign, "not a recording of this game"},
      {"a body beyond 16 MiB", header_giving((16u << 20) + 1, 1 << 20), "too large"},
      {"a packed body beyond any body's",
       header_giving(100, (uint64_t)1 << 62), "too large"},
      {"a header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 14),
       "cut short"},
  };
  for (const Case& c : cases) {
    write_file("it.rec", c.bytes);
    Recording rec;
    std::string err;
    bool ok = recording_load("it.rec", &rec, &err);
    EXPECT_EQ(ok, c.message[0] == 0) << c.what << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
  // Not a file at all: a device that never ends and a pipe no one writes
  // are refused at once, unread.
  ASSERT_EQ(mkfifo("pipe.rec", 0600), 0);
  for (const char* path : {"/dev/zero", "pipe.rec", "."}) {
    Recording rec;
    std::string err;
    EXPECT_FALSE(recording_load(path, &rec, &err)) << path;
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << path << ": " << err;
  }
}

// The recorder stops adding entries at the bounds the reader holds a file
// to: what it keeps is a recording that loads, whole up to where it
// stopped, and as full as the bounds let it be (the body's, which holds
// the count of entries within theirs).
TEST(Recording, TheRecorderStaysWithinTheReadersBounds) {
  fresh_machine();
  recording_start("headless");
  // A key every other pass: each key check answers otherwise than the last.
  for (uint64_t i = 0; i < recording_bytes::MAX_BODY / 2 + 1000; i++) {
    if (i % 2 == 0) input_key(0x1E61);
    if (dos::kb_check()) dos::kb_read();
  }
  EXPECT_FALSE(recording_active());
  std::vector<unsigned char> bytes = recording_encode_now();
  recording_stop();
  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  EXPECT_FALSE(rec.cut);
  EXPECT_LE(rec.body.size(), recording_bytes::MAX_BODY);
  EXPECT_GT(rec.body.size(), recording_bytes::MAX_BODY - 256);
  RecordingEntries it(rec);
  RecordedEntry e;
  uint64_t n = 0;
  while (it.next(&e)) n++;
  EXPECT_EQ(e.kind, ENTRY_END);
  EXPECT_LE(n, recording_bytes::MAX_ENTRIES);
  EXPECT_GT(n, recording_bytes::MAX_BODY / 3);
}

// The replay reads a service the recording does not have at that call.
void replay_reading_in_another_order(const Recording& rec) {
  fresh_machine();
  replay_start(rec, "");
  dos::mouse_reset();
  int16_t x, y, b;
  dos::mouse_read(&x, &y, &b);
  dos::kb_check();  // recorded: a mouse read
  for (int i = 0; i < 1000; i++) dos::mouse_read(&x, &y, &b);
  replay_finish();
}

// The replay asks for another tone than the recorded game.
void replay_playing_another_tone(const Recording& rec) {
  fresh_machine();
  replay_start(rec, "");
  dos::mouse_reset();
  dos::sound(441);
}

// A thousand mouse reads, the button going down and up between them when
// `clicks`, the pointer only moving when not.
Recording mouse_session(bool clicks) {
  fresh_machine();
  recording_start("headless");
  dos::mouse_reset();
  int16_t x, y, b;
  for (int i = 0; i < 1000; i++) {
    input_mouse_at(i % 640, 5);
    if (clicks) input_buttons(i % 2);
    dos::mouse_read(&x, &y, &b);
  }
  dos::sound(440);
  std::vector<unsigned char> bytes = recording_encode_now();
  recording_stop();
  Recording rec;
  std::string err;
  EXPECT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  return rec;
}

TEST(Recording, AReplayThatGoesAstrayStopsAndSaysWhere) {
  // Where the recording has an entry for the call, the entry says it.
  EXPECT_EXIT(replay_reading_in_another_order(mouse_session(true)), ::testing::ExitedWithCode(2),
              "diverged at call 5: the recording has mouse_read, the program reads kb_check");
  // Where the answers did not change, the next check of the calls' kinds.
  EXPECT_EXIT(replay_reading_in_another_order(mouse_session(false)), ::testing::ExitedWithCode(2),
              "diverged between call 1 and call [0-9]+: the program reads the services in "
              "another order than the recording");
  Recording rec = mouse_session(false);
  std::vector<unsigned char> bytes;
  std::string err;
  // A program that ends before the recording does.
  fresh_machine();
  replay_start(rec, "");
  dos::mouse_reset();
  EXPECT_EQ(replay_finish(),
            "the replay diverged at call 2: the program ended, the recording goes on to call 2002");
  fresh_machine();
  recording_start("headless");
  dos::mouse_reset();
  dos::sound(440);
  bytes = recording_encode_now();
  recording_stop();
  ASSERT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  EXPECT_EXIT(replay_playing_another_tone(rec), ::testing::ExitedWithCode(2),
              "diverged at call 2: the recording has a tone of 440 Hz, the program asks for 441 Hz");
}

}  // namespace
