// SPDX-License-Identifier: MIT
// The recording file: packing a body of entries into it, and reading one
// back, every length, count and value bounded, the entries one by one.
#if MIBO_BUILTIN_ZLIB
#include "recorder/zpack.h"
#else
#include <zlib.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "recorder/recording_file.h"

using namespace recording_bytes;

namespace {

// zlib's checksum and stream, from zlib itself, or where a build has none
// (the page's), from the recorder's own codec: the files are the same.
#if MIBO_BUILTIN_ZLIB
uint32_t checksum(const unsigned char* p, size_t n) { return zpack_crc32(0, p, n); }
bool pack(const unsigned char* p, size_t n, std::vector<unsigned char>* out) {
  *out = zpack_deflate(p, n);
  return true;
}
bool unpack(const unsigned char* packed, size_t packed_n, unsigned char* out, size_t n) {
  size_t got = 0;
  return zpack_inflate(packed, packed_n, out, n, &got) && got == n;
}
#else
uint32_t checksum(const unsigned char* p, size_t n) {
  uLong c = crc32(0, Z_NULL, 0);
  while (n > 0) {
    uInt k = n > (1u << 30) ? (1u << 30) : (uInt)n;
    c = crc32(c, p, k);
    p += k;
    n -= k;
  }
  return (uint32_t)c;
}
bool pack(const unsigned char* p, size_t n, std::vector<unsigned char>* out) {
  uLongf packed_n = compressBound((uLong)n);
  out->resize(packed_n);
  if (compress2(out->data(), &packed_n, p, (uLong)n, 6) != Z_OK) return false;
  out->resize(packed_n);
  return true;
}
bool unpack(const unsigned char* packed, size_t packed_n, unsigned char* out, size_t n) {
  uLongf got = (uLongf)n;
  return uncompress(out, &got, packed, (uLong)packed_n) == Z_OK && got == n;
}
#endif

}  // namespace

const char* recording_service_name(Service s) {
  switch (s) {
    case Service::mouse_reset: return "mouse_reset";
    case Service::mouse_read: return "mouse_read";
    case Service::pointer: return "pointer";
    case Service::quit_requests: return "quit_requests";
    case Service::kb_check: return "kb_check";
    case Service::kb_read: return "kb_read";
    case Service::rtc_time: return "rtc_time";
    case Service::rtc_date: return "rtc_date";
    case Service::gettime: return "gettime";
    case Service::randomize: return "randomize";
    case Service::getch: return "getch";
    case Service::speaker: return "speaker";
    case Service::file_read: return "file_read";
    case Service::file_update: return "file_update";
  }
  return "?";
}

namespace {

// A bounds-checked reader: once anything is short or out of range, ok
// turns false and every later read gives 0.
struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool ok = true;
  const char* why = nullptr;

  bool fail(const char* w) {
    if (ok) why = w;
    ok = false;
    return false;
  }
  uint64_t varint(void) {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p >= end) return fail("it ends in the middle of a number"), 0;
      unsigned char b = *p++;
      if (shift == 63 && b > 1) return fail("a number is too large"), 0;
      v |= (uint64_t)(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return fail("a number is too long"), 0;
  }
  bool bytes(size_t n, const unsigned char** out) {
    if ((size_t)(end - p) < n) return fail("it ends in the middle of an entry");
    *out = p;
    p += n;
    return true;
  }
  std::string text(void) {
    uint64_t n = varint();
    if (n > MAX_TEXT) return fail("a name is too long"), std::string();
    const unsigned char* b;
    if (!bytes((size_t)n, &b)) return std::string();
    return std::string((const char*)b, (size_t)n);
  }
  uint32_t u32(void) {
    const unsigned char* b;
    if (!bytes(4, &b)) return 0;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  }
};

}  // namespace

std::vector<unsigned char> recording_bytes::recording_head(const RecordingHeader& h) {
  std::vector<unsigned char> out(MAGIC, MAGIC + 8);
  put_varint(&out, RECORDING_FORMAT);
  put_text(&out, h.program);
  put_varint(&out, zigzag(h.start_wall_ms));
  put_text(&out, h.backend);
  put_u32(&out, checksum(out.data(), out.size()));
  return out;
}

bool recording_bytes::recording_block(const unsigned char* entries, size_t n, uint64_t end_ms,
                                      std::vector<unsigned char>* out) {
  std::vector<unsigned char> packed;
  if (!pack(entries, n, &packed)) return false;
  size_t packed_n = packed.size();
  size_t fields = out->size();
  put_varint(out, n);
  put_varint(out, packed_n);
  put_varint(out, end_ms);
  put_u32(out, checksum(out->data() + fields, (out->size() - fields)));
  out->insert(out->end(), packed.begin(), packed.begin() + (long)packed_n);
  put_u32(out, checksum(packed.data(), packed_n));
  return true;
}

std::vector<unsigned char> recording_bytes::recording_pack(const RecordingHeader& h,
                                                           const std::vector<unsigned char>& body,
                                                           uint64_t end_ms) {
  std::vector<unsigned char> out = recording_head(h);
  if (!recording_block(body.data(), body.size(), end_ms, &out))
    return std::vector<unsigned char>();
  return out;
}

std::string recording_cut_note(const Recording& rec) {
  char s[96];
  std::snprintf(s, sizeof s, "ends after %.1f s: the rest was not written",
                (double)rec.kept_ms / 1000.0);
  return s;
}

// One entry from the cursor's place: true with *e, or false with r.why
// (damaged). ENTRY_END sets done.
static bool decode_entry(Reader& r, RecordingEntries::State& st, RecordedEntry* out) {
  if (r.p == r.end) return r.fail("it has no end");
  uint64_t tag = r.varint();
  if (!r.ok) return false;
  uint64_t delta = tag >> 4;
  if (delta > MAX_CALLS - st.seq) return r.fail("a call number is too large");
  if (st.entries >= MAX_ENTRIES) return r.fail("it has too many entries");
  st.entries++;
  RecordedEntry e;
  e.kind = (uint8_t)(tag & 15);
  e.seq = st.seq + delta;
  st.seq = e.seq;
  uint8_t k = e.kind;
  if (k == ENTRY_CHECK || k == ENTRY_END) {
    e.v[0] = r.u32();
    if (!r.ok) return false;
    if (k == ENTRY_END) {
      if (r.p != r.end) return r.fail("there are bytes after its end");
      st.done = true;
    }
    *out = e;
    return true;
  }
  if (k > (uint8_t)Service::pointer) return r.fail("an entry is of no known kind");
  if (e.seq <= st.last_service) return r.fail("two entries are for the same call");
  st.last_service = e.seq;
  int64_t* p = st.prev[answer_slot(k)];
  if (k == (uint8_t)Service::mouse_read || k == (uint8_t)Service::pointer) {
    const unsigned char* m;
    if (!r.bytes(1, &m)) return false;
    e.mask = *m;
    if (e.mask == 0 || e.mask > (k == (uint8_t)Service::pointer ? 3 : 7))
      return r.fail("a mouse entry is malformed");
    // Each change is bounded before it is added: the answers stay within
    // the screen's 16 bits and three buttons.
    for (int i = 0; i < 3; i++) {
      if (!(e.mask & (1 << i))) continue;
      int64_t d = unzigzag(r.varint());
      if (d < -65535 || d > 65535) return r.fail("a mouse answer is out of range");
      p[i] += d;
    }
    if (p[0] < -32768 || p[0] > 32767 || p[1] < -32768 || p[1] > 32767 || p[2] < 0 || p[2] > 7)
      return r.fail("a mouse answer is out of range");
  } else if (k == (uint8_t)Service::file_read || k == (uint8_t)Service::file_update) {
    e.name = r.text();
    p[0] = (int64_t)r.varint();
    if (p[0] < 0 || p[0] > 1) return r.fail("a file result is out of range");
    p[1] = k == (uint8_t)Service::file_read ? 2 : (int64_t)r.varint();
    if (p[1] < 0 || p[1] > 2) return r.fail("a file update is malformed");
    if (p[1] == 2) {
      uint64_t n = r.varint();
      if (n > MAX_FILE) return r.fail("a file's contents are too long");
      const unsigned char* b;
      if (!r.bytes((size_t)n, &b)) return false;
      e.data.assign(b, b + n);
    }
  } else if (is_clock(k)) {
    int64_t d = unzigzag(r.varint());
    // Beyond a million years either way a clock reading is no reading.
    const int64_t LIMIT = (int64_t)1 << 45;
    if (d < -LIMIT || d > LIMIT || p[0] + d < -LIMIT || p[0] + d > LIMIT)
      return r.fail("a clock reading is out of range");
    p[0] += d;
  } else {
    int64_t v = unzigzag(r.varint());
    int64_t lo = 0, hi = 1;
    if (k == (uint8_t)Service::quit_requests) hi = 1000;
    if (k == (uint8_t)Service::kb_read) hi = 0xFFFF;
    if (k == (uint8_t)Service::speaker) hi = 0x7FFF;
    if (k == (uint8_t)Service::getch) lo = -1, hi = 255;
    if (v < lo || v > hi) return r.fail("an answer is out of range");
    p[0] = v;
  }
  if (!r.ok) return false;
  for (int i = 0; i < 3; i++) e.v[i] = p[i];
  *out = e;
  return true;
}

RecordingEntries::RecordingEntries(const Recording& rec)
    : p_(rec.body.data()), end_(rec.body.data() + rec.body.size()), cut_(rec.cut) {
  initial_answers(st_.prev, rec.header.start_wall_ms);
}

bool RecordingEntries::next(RecordedEntry* e, const char** why) {
  if (why) *why = nullptr;
  if (st_.done || failed_) return false;
  // A cut recording ends after the last entry of its last whole block.
  if (cut_ && p_ == end_) return false;
  Reader r{p_, end_};
  bool ok = decode_entry(r, st_, e);
  p_ = r.p;
  if (!ok) {
    failed_ = true;
    if (why) *why = r.why;
  }
  return ok;
}

namespace {

bool refuse(Recording* out, std::string* err, const std::string& why) {
  *err = why;
  *out = Recording();
  return false;
}

bool start_in_range(int64_t ms) { return ms >= -((int64_t)1 << 45) && ms <= ((int64_t)1 << 45); }

// Format 1's header after its format, up to the packed body, with its
// lengths bounded: false with *err.
bool whole_header(Reader& r, RecordingHeader* h, uint64_t* raw_n, uint64_t* packed_n,
                  std::string* err) {
  h->program = r.text();
  h->start_wall_ms = unzigzag(r.varint());
  h->backend = r.text();
  *raw_n = r.varint();
  *packed_n = r.varint();
  if (!r.ok) {
    *err = std::string("damaged or cut short: ") + r.why;
    return false;
  }
  // Deflate packs at most about a thousand to one.
  if (*raw_n > MAX_BODY || *packed_n > MAX_PACKED || *raw_n > *packed_n * 1100 + 64) {
    *err = "damaged: its body is too large";
    return false;
  }
  if (!start_in_range(h->start_wall_ms)) {
    *err = "damaged: its start time is out of range";
    return false;
  }
  return true;
}

// Format 1: the header, then the whole body in one packed piece and the
// checksum of everything before it.
bool decode_whole(const unsigned char* data, size_t n, Reader& r, Recording* out,
                  std::string* err) {
  uint64_t raw_n = 0, packed_n = 0;
  std::string why;
  if (!whole_header(r, &out->header, &raw_n, &packed_n, &why)) return refuse(out, err, why);
  if (packed_n > (uint64_t)(r.end - r.p) || packed_n + 4 != (uint64_t)(r.end - r.p))
    return refuse(out, err, "damaged or cut short: its length is not the one it gives");
  const unsigned char* packed = r.p;
  uint32_t crc = checksum(data, (n - 4));
  Reader tail{data + n - 4, data + n};
  if (tail.u32() != crc) return refuse(out, err, "damaged: its checksum does not match");
  std::vector<unsigned char> raw((size_t)raw_n + 1);
  if (!unpack(packed, (size_t)packed_n, raw.data(), (size_t)raw_n))
    return refuse(out, err, "damaged: its body cannot be unpacked");
  raw.resize((size_t)raw_n);
  out->body.swap(raw);
  return true;
}

// Format 2: the header and its checksum, then blocks to the end of the
// file. Each block is its lengths, how far into the session it reaches and
// their checksum, then its packed entries and theirs. A file that stops
// part way through a block (its writer was killed) keeps the blocks before.
bool decode_blocks(const unsigned char* data, Reader& r, Recording* out, std::string* err) {
  RecordingHeader& h = out->header;
  h.program = r.text();
  h.start_wall_ms = unzigzag(r.varint());
  h.backend = r.text();
  size_t head_n = (size_t)(r.p - data);
  uint32_t head_crc = r.u32();
  if (!r.ok) return refuse(out, err, std::string("damaged or cut short: ") + r.why);
  if (head_crc != checksum(data, head_n))
    return refuse(out, err, "damaged: its header's checksum does not match");
  if (!start_in_range(h.start_wall_ms))
    return refuse(out, err, "damaged: its start time is out of range");
  std::vector<unsigned char>& body = out->body;
  uint64_t kept_ms = 0;
  for (unsigned block = 1;; block++) {
    std::string at = "damaged: block " + std::to_string(block);
    if (r.p == r.end) {
      out->cut = true;
      break;
    }
    Reader f{r.p, r.end};
    uint64_t raw_n = f.varint();
    uint64_t packed_n = f.varint();
    uint64_t end_ms = f.varint();
    size_t fields_n = (size_t)(f.p - r.p);
    uint32_t fields_crc = f.u32();
    if (!f.ok) {
      out->cut = true;
      break;
    }
    if (fields_crc != checksum(r.p, fields_n))
      return refuse(out, err, at + "'s lengths do not match their checksum");
    if (raw_n == 0 || raw_n > MAX_BLOCK || packed_n > MAX_FILE_BYTES ||
        raw_n > packed_n * 1100 + 64 || raw_n > MAX_BODY - body.size())
      return refuse(out, err, at + " is too large");
    if (end_ms < kept_ms || end_ms > ((uint64_t)1 << 45))
      return refuse(out, err, at + " is out of time");
    const unsigned char* packed;
    if (!f.bytes((size_t)packed_n, &packed)) {
      out->cut = true;
      break;
    }
    uint32_t crc = f.u32();
    if (!f.ok) {
      out->cut = true;
      break;
    }
    if (crc != checksum(packed, packed_n))
      return refuse(out, err, at + "'s checksum does not match");
    size_t was = body.size();
    body.resize(was + (size_t)raw_n + 1);
    if (!unpack(packed, (size_t)packed_n, body.data() + was, (size_t)raw_n))
      return refuse(out, err, at + " cannot be unpacked");
    body.resize(was + (size_t)raw_n);
    kept_ms = end_ms;
    r.p = f.p;
  }
  out->kept_ms = (int64_t)kept_ms;
  return true;
}

}  // namespace

bool recording_decode(const unsigned char* data, size_t n, Recording* out, std::string* err) {
  *out = Recording();
  if (n < 8 || std::memcmp(data, MAGIC, 8) != 0)
    return refuse(out, err, "not a recording of this game");
  Reader r{data + 8, data + n};
  uint64_t format = r.varint();
  if (!r.ok) return refuse(out, err, std::string("damaged or cut short: ") + r.why);
  if (format != RECORDING_FORMAT && format != RECORDING_FORMAT_WHOLE)
    return refuse(out, err,
                  "a recording of format " + std::to_string(format) +
                      "; this program reads formats " + std::to_string(RECORDING_FORMAT_WHOLE) +
                      " and " + std::to_string(RECORDING_FORMAT));
  out->header.format = (unsigned)format;
  if (format == RECORDING_FORMAT_WHOLE ? !decode_whole(data, n, r, out, err)
                                       : !decode_blocks(data, r, out, err))
    return false;
  // Every entry read through once, so that a replay meets no damage.
  RecordingEntries it(*out);
  RecordedEntry e;
  const char* why = nullptr;
  uint64_t count = 0;
  bool ended = false;
  while (it.next(&e, &why)) {
    if (++count > MAX_ENTRIES)
      return refuse(out, err, "damaged: it has more entries than a recording may have");
    ended = e.kind == ENTRY_END;
  }
  if (why) return refuse(out, err, std::string("damaged: ") + why);
  // The end written, the file ends there: no block follows it.
  if (ended) out->cut = false;
  return true;
}

// Reads up to n more bytes of fd onto *bytes; false on a read error.
static bool read_more(int fd, std::vector<unsigned char>* bytes, size_t n) {
  size_t at = bytes->size();
  bytes->resize(at + n);
  while (n > 0) {
    ssize_t got = ::read(fd, bytes->data() + at, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    at += (size_t)got;
    n -= (size_t)got;
  }
  bytes->resize(at);
  return true;
}

bool recording_load(const char* path, Recording* out, std::string* err) {
  *out = Recording();
  // O_NONBLOCK: a pipe of that name must not keep the program waiting.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *err = std::string(path) + ": not a recording of this game (not a regular file)";
    return false;
  }
  // The signature and the header first: a file that is not a recording is
  // not read on, and no more of one is read than its header allows (in
  // one piece, its length; in blocks, the most a recording may be).
  std::vector<unsigned char> bytes;
  bool ok = read_more(fd, &bytes, 8);
  if (ok && (bytes.size() < 8 || std::memcmp(bytes.data(), MAGIC, 8) != 0)) {
    ::close(fd);
    *err = std::string(path) + ": not a recording of this game";
    return false;
  }
  if (ok) ok = read_more(fd, &bytes, MAX_HEADER - 8);
  if (ok) {
    Reader r{bytes.data() + 8, bytes.data() + bytes.size()};
    uint64_t format = r.varint();
    size_t whole = 0;
    if (r.ok && format == RECORDING_FORMAT_WHOLE) {
      RecordingHeader h;
      uint64_t raw_n = 0, packed_n = 0;
      std::string why;
      // The whole file by what the header says, and one byte more to tell
      // a file that goes on beyond it.
      if (whole_header(r, &h, &raw_n, &packed_n, &why))
        whole = (size_t)(r.p - bytes.data()) + (size_t)packed_n + 4 + 1;
    } else if (r.ok && format == RECORDING_FORMAT) {
      // Its blocks to the end, as long as it is now (it may be the file
      // of a game still going), and never more than a recording may be.
      uint64_t now = (uint64_t)st.st_size + 1;
      whole = (size_t)(now < MAX_FILE_BYTES + 1 ? now : MAX_FILE_BYTES + 1);
    }
    if (whole > bytes.size()) ok = read_more(fd, &bytes, whole - bytes.size());
    if (ok && r.ok && format == RECORDING_FORMAT && bytes.size() > MAX_FILE_BYTES) {
      ::close(fd);
      *err = std::string(path) + ": damaged: it is larger than a recording may be";
      return false;
    }
  }
  int e = errno;
  ::close(fd);
  if (!ok) {
    *err = std::string("cannot read ") + path + ": " + std::strerror(e);
    return false;
  }
  if (!recording_decode(bytes.data(), bytes.size(), out, err)) {
    *err = std::string(path) + ": " + *err;
    return false;
  }
  return true;
}

namespace {

int (*platform_open_replacement)(const std::string&, std::string*, std::string*) = nullptr;
int (*platform_save)(const std::string&, const unsigned char*, size_t) = nullptr;

}  // namespace

void recording_bytes::recording_use_replacement(int (*open)(const std::string&, std::string*,
                                                            std::string*)) {
  platform_open_replacement = open;
}

int recording_bytes::open_replacement(const std::string& path, std::string* temp,
                                      std::string* final_path) {
  if (!platform_open_replacement) {
    errno = ENOSYS;
    return -1;
  }
  return platform_open_replacement(path, temp, final_path);
}

void recording_bytes::recording_use_save(int (*save)(const std::string&, const unsigned char*, size_t)) {
  platform_save = save;
}

bool recording_bytes::recording_write_replacing(const std::string& path, const unsigned char* data, size_t n) {
  if (!platform_save) {
    errno = ENOSYS;
    return false;
  }
  errno = 0;
  if (platform_save(path, data, n) == 0) return true;
  if (errno == 0) errno = EIO;
  return false;
}
