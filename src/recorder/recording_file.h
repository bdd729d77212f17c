// SPDX-License-Identifier: MIT
// The recording file: the services as they are numbered in it, its
// entries, and reading and writing it. The format is described in the
// HACKING.md ("The recording format").
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The services whose answers are recorded, as they are numbered in the file.
enum class Service : uint8_t {
  mouse_reset = 1,
  mouse_read = 2,
  quit_requests = 3,
  kb_check = 4,
  kb_read = 5,
  rtc_time = 6,
  rtc_date = 7,
  gettime = 8,
  randomize = 9,
  getch = 10,
  speaker = 11,
  file_read = 12,
  file_update = 13,
  pointer = 14,
};
const char* recording_service_name(Service s);

// ---- the file ----

struct RecordingHeader {
  unsigned format = 0;
  std::string program;       // the program's version
  int64_t start_wall_ms = 0; // local time the session began, ms since 1970
  std::string backend;       // "window", "headless"
};

struct RecordedEntry {
  uint64_t seq = 0;          // the call's number, from 1
  uint8_t kind = 0;          // a Service, or CHECK / END below
  int64_t v[3] = {0, 0, 0};  // files: v[0] the result; file_update: v[1] 0 not
                             // read, 1 no file, 2 the file's bytes in data
  uint8_t mask = 7;          // mouse_read: which of v changed
  std::string name;          // file_read, file_update
  std::vector<unsigned char> data;  // file_read; file_update: what it found
};
const uint8_t ENTRY_CHECK = 0;
const uint8_t ENTRY_END = 15;

struct Recording {
  RecordingHeader header;
  std::vector<unsigned char> body;  // the entries, unpacked (and checked by decode)
  // A file whose writer was stopped (killed, a power cut) before it wrote
  // its end: the entries of its whole blocks, which reach kept_ms of play.
  bool cut = false;
  int64_t kept_ms = 0;
};

// What is said of a cut recording: "ends after 73.0 s: the rest was not
// written".
std::string recording_cut_note(const Recording& rec);

// The entries of a recording, one by one, in order: the last is ENTRY_END.
class RecordingEntries {
 public:
  explicit RecordingEntries(const Recording& rec);  // rec must outlive it
  // The next entry; false after the end, or (why set) at a damaged one.
  bool next(RecordedEntry* e, const char** why = nullptr);

  struct State {
    int64_t prev[16][3] = {};
    uint64_t seq = 0;
    uint64_t last_service = 0;
    uint64_t entries = 0;
    bool done = false;
  };

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  State st_;
  bool cut_ = false;
  bool failed_ = false;
};

// The format written: the entries in blocks, each packed and checked on its
// own. Format 1, the entries packed whole, is still read.
const unsigned RECORDING_FORMAT = 2;
const unsigned RECORDING_FORMAT_WHOLE = 1;

// Reads a file's bytes. False with *err saying what is wrong: a foreign
// file, another format, a damaged or cut file.
bool recording_decode(const unsigned char* data, size_t n, Recording* out, std::string* err);
bool recording_load(const char* path, Recording* out, std::string* err);

// ---- for the recorder and the reader only ----

namespace recording_bytes {

inline const unsigned char MAGIC[8] = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A};
const unsigned CHECK_EVERY = 64;
const size_t MAX_TEXT = 255;          // names, version and backend strings
const size_t MAX_FILE = 1 << 20;      // bytes of one file read
// The unpacked entries of a whole recording, and how many: some 20 hours
// of an idle game (whose time of day's hundredths make 360,000 entries an
// hour, 0.75 MB), yet a file cannot make the reader take more than this.
// Every entry takes at least a byte: the count is bounded by the body.
// The recorder stops adding entries at these bounds; the reader refuses a
// file beyond them, and never reads more of it than they allow. The
// entries are read one by one as the replay goes, never all held.
const uint64_t MAX_BODY = 16u << 20;
const uint64_t MAX_ENTRIES = 16u << 20;
// The calls of a session, at most (the last entry's call number): a file
// cannot keep a replay polling for longer than a session could have.
const uint64_t MAX_CALLS = (uint64_t)1 << 32;
// The unpacked entries of one block: at least one file's bytes.
const uint64_t MAX_BLOCK = 2u << 20;
// The most of a file the reader reads: the body packed, with every
// block's own lengths and checksums.
const uint64_t MAX_FILE_BYTES = 32u << 20;
// The packed body of a file in one piece (format 1), at most: deflate's
// bound for MAX_BODY.
const uint64_t MAX_PACKED = MAX_BODY + (MAX_BODY >> 12) + (MAX_BODY >> 14) + (MAX_BODY >> 25) + 13;
// The header before the body, at most: the signature, six varints, two
// texts and a checksum.
const size_t MAX_HEADER = 8 + 6 * 10 + 2 * MAX_TEXT + 4;
// The recorder's block: written when it holds this much, or a second of
// play after its first entry, at every save and at the end.
const size_t BLOCK_FLUSH_BYTES = 64u << 10;
const uint64_t BLOCK_FLUSH_US = 1000000;

inline uint32_t mix(uint32_t h, uint8_t kind) { return (h ^ kind) * 16777619u; }
const uint32_t HASH_START = 2166136261u;

inline bool is_clock(uint8_t k) {
  return k == (uint8_t)Service::rtc_time || k == (uint8_t)Service::rtc_date ||
         k == (uint8_t)Service::gettime || k == (uint8_t)Service::randomize;
}

// The clock unit of a service, in ms.
inline int64_t unit_ms(uint8_t k) { return k == (uint8_t)Service::gettime ? 10 : 1000; }

inline int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

// ---- bytes ----

inline void put_varint(std::vector<unsigned char>* o, uint64_t v) {
  while (v >= 0x80) {
    o->push_back((unsigned char)(v | 0x80));
    v >>= 7;
  }
  o->push_back((unsigned char)v);
}

inline uint64_t zigzag(int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); }
inline int64_t unzigzag(uint64_t v) { return (int64_t)(v >> 1) ^ -(int64_t)(v & 1); }

inline void put_text(std::vector<unsigned char>* o, const std::string& s) {
  size_t n = s.size() < MAX_TEXT ? s.size() : MAX_TEXT;
  put_varint(o, n);
  o->insert(o->end(), s.begin(), s.begin() + (long)n);
}

inline void put_u32(std::vector<unsigned char>* o, uint32_t v) {
  for (int i = 0; i < 4; i++) o->push_back((unsigned char)(v >> (8 * i)));
}

// The answers before the first call: the clocks as at the start, all else 0.
// Where a service's previous answer is kept. The pointer and the mouse
// read share their x and y: a read right after the pointer moved repeats
// what the pointer's entry said, and costs nothing.
inline uint8_t answer_slot(uint8_t k) {
  return k == (uint8_t)Service::pointer ? (uint8_t)Service::mouse_read : k;
}

inline void initial_answers(int64_t prev[16][3], int64_t start_ms) {
  std::memset(prev, 0, sizeof(int64_t) * 16 * 3);
  for (uint8_t k = 0; k < 16; k++)
    if (is_clock(k)) prev[k][0] = floor_div(start_ms, unit_ms(k));
}

// The start of a file: its signature, format and header, and the
// header's checksum.
std::vector<unsigned char> recording_head(const RecordingHeader& h);
// One block of whole entries, packed and checked, appended to *out; end_ms
// is how far into the session its last entry lies. False when zlib cannot
// pack it.
bool recording_block(const unsigned char* entries, size_t n, uint64_t end_ms,
                     std::vector<unsigned char>* out);
// The whole file around a body of entries (which ends with its END), in one
// block. Empty when zlib cannot pack it.
std::vector<unsigned char> recording_pack(const RecordingHeader& h,
                                          const std::vector<unsigned char>& body,
                                          uint64_t end_ms = 0);

// A new file for path, to be renamed over it once it holds something
// whole, made by the platform's one safe save (handed over by
// recording_use_replacement): beside the file path leads to (a link at
// path is followed, so that the link stays), with O_EXCL|O_NOFOLLOW under
// a name no one can have planted, and the owner, group and mode of the
// file it replaces. -1 with errno set (ENOSYS when none was handed over);
// *temp and *final_path the names for the rename.
void recording_use_replacement(int (*open)(const std::string& path, std::string* temp,
                                           std::string* final_path));
int open_replacement(const std::string& path, std::string* temp, std::string* final_path);

// Writes the file whole or not at all, through the platform's one safe
// save (handed over by recording_use_save): a link followed, the file's
// mode and group kept. False with errno set (ENOSYS when no save was
// handed over).
void recording_use_save(int (*save)(const std::string& path, const unsigned char* data, size_t n));
bool recording_write_replacing(const std::string& path, const unsigned char* data, size_t n);

}  // namespace recording_bytes
