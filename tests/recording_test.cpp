// Recordings: what the services answered comes back the same in a replay,
// unchanged answers cost nothing, a replay that reads the services in
// another order stops and says where, and a file that is not a whole
// recording of this program is refused with a reason, never read past its
// end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

TEST(Recording, DamagedFilesAreRefusedWithAReason) {
  TempDir dir(TempDir::enter);
  fresh_machine();
  Answers recorded;
  std::vector<unsigned char> good = record_session(&recorded);
  std::string err;
  ASSERT_TRUE(decodes(good, &err)) << err;
  ASSERT_GT(good.size(), 1000u) << "the file should be long enough to be cut";

  // Cut at every 1000th byte, and at each of the first bytes of the header.
  for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 1000)) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + (long)n);
    EXPECT_FALSE(decodes(cut, &err)) << "cut at " << n;
    EXPECT_FALSE(err.empty()) << "cut at " << n;
  }
  // Random bytes changed: one to four at a time, anywhere.
  std::mt19937 rng(1995);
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
    EXPECT_FALSE(decodes(bad, &err)) << "trial " << trial;
    EXPECT_FALSE(err.empty());
  }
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

  std::string err;
  EXPECT_TRUE(decodes(wrap(end), &err)) << err;
  EXPECT_FALSE(decodes(wrap(end, 2), &err));
  EXPECT_NE(err.find("format 2"), std::string::npos) << err;
  // The most entries a body may have, and one more.
  std::vector<unsigned char> many;
  for (uint64_t i = 0; i + 1 < recording_bytes::MAX_ENTRIES; i++)
    many.insert(many.end(), {0x14, (unsigned char)(i & 1 ? 0 : 2)});
  std::vector<unsigned char> most = many;
  most.insert(most.end(), end.begin(), end.end());
  EXPECT_TRUE(decodes(wrap(most), &err)) << err;
  many.insert(many.end(), {0x14, (unsigned char)(recording_bytes::MAX_ENTRIES & 1 ? 2 : 0)});
  many.insert(many.end(), end.begin(), end.end());
  EXPECT_FALSE(decodes(wrap(many), &err));
  EXPECT_NE(err.find("too many entries"), std::string::npos) << err;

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
// to: what it keeps is a recording that loads, whole up to where it stopped.
TEST(Recording, TheRecorderStaysWithinTheReadersBounds) {
  fresh_machine();
  recording_start("headless");
  // A key every other pass: each key check answers otherwise than the last.
  for (uint64_t i = 0; i < recording_bytes::MAX_ENTRIES + 1000; i++) {
    if (i % 2 == 0) input_key(0x1E61);
    if (dos::kb_check()) dos::kb_read();
  }
  std::vector<unsigned char> bytes = recording_encode_now();
  recording_stop();
  Recording rec;
  std::string err;
  ASSERT_TRUE(recording_decode(bytes.data(), bytes.size(), &rec, &err)) << err;
  RecordingEntries it(rec);
  RecordedEntry e;
  uint64_t n = 0;
  while (it.next(&e)) n++;
  EXPECT_EQ(e.kind, ENTRY_END);
  EXPECT_LE(n, recording_bytes::MAX_ENTRIES);
  EXPECT_GT(n, recording_bytes::MAX_ENTRIES - 4);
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
