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
  if (delta > UINT64_MAX - st.seq) return r.fail("a call number is too large");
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

// Format 1: the header, then the whole body in one packed piece and the
// checksum of everything before it.
bool decode_whole(const unsigned char* data, size_t n, Reader& r, Recording* out,
                  std::string* err) {
  RecordingHeader& h = out->header;
  h.program = r.text();
  h.start_wall_ms = unzigzag(r.varint());
  h.backend = r.text();
  uint64_t raw_n = r.varint();
  uint64_t packed_n = r.varint();
  if (!r.ok) return refuse(out, err, std::string("damaged or cut short: ") + r.why);
  if (packed_n > (uint64_t)(r.end - r.p) || packed_n + 4 != (uint64_t)(r.end - r.p))
    return refuse(out, err, "damaged or cut short: its length is not the one it gives");
  const unsigned char* packed = r.p;
  uint32_t crc = checksum(data, (n - 4));
  Reader tail{data + n - 4, data + n};
  if (tail.u32() != crc) return refuse(out, err, "damaged: its checksum does not match");
  // Deflate packs at most about a thousand to one.
  if (raw_n > MAX_BODY || raw_n > packed_n * 1100 + 64)
    return refuse(out, err, "damaged: its body is too large");
  if (!start_in_range(h.start_wall_ms))
    return refuse(out, err, "damaged: its start time is out of range");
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

bool recording_load(const char* path, Recording* out, std::string* err) {
  *out = Recording();
  // O_NONBLOCK: a pipe of that name must not keep the program waiting.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  // The signature first: a file that is not a recording is not read on.
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  bool read_failed = false;
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read_failed = errno != EAGAIN;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buf, buf + got);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), MAGIC, 8) != 0) break;
    if (bytes.size() > MAX_FILE_BYTES) {
      ::close(fd);
      *err = std::string(path) + ": damaged: it is larger than a recording may be";
      return false;
    }
  }
  ::close(fd);
  if (read_failed) {
    *err = std::string("cannot read ") + path;
    return false;
  }
  if (!recording_decode(bytes.data(), bytes.size(), out, err)) {
    *err = std::string(path) + ": " + *err;
    return false;
  }
  return true;
}

namespace {

void random_name(char suffix[7]) {
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[6] = {};
  if (getentropy(r, sizeof r) != 0) {
    static uint64_t counter = 0;
    uint64_t x = ((uint64_t)getpid() << 20) ^ (uint64_t)(uintptr_t)&counter ^ ++counter;
    for (unsigned char& c : r) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      c = (unsigned char)(x >> 56);
    }
  }
  for (int k = 0; k < 6; k++) suffix[k] = chars[r[k] % 62];
  suffix[6] = 0;
}

// Where path leads: itself, or the file its links lead to (a link to
// nowhere leads to the name it gives).
std::string follow(const std::string& path) {
  std::string p = path;
  for (int depth = 0; depth < 40; depth++) {
    char target[4096];
    ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n < 0) return p;
    target[n] = 0;
    if (target[0] == '/') {
      p = target;
    } else {
      size_t slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + target;
    }
  }
  return p;
}

}  // namespace

int recording_bytes::open_replacement(const std::string& path, std::string* temp,
                                      std::string* final_path) {
  *final_path = follow(path);
  size_t slash = final_path->rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : final_path->substr(0, slash + 1);
  std::string base = slash == std::string::npos ? *final_path : final_path->substr(slash + 1);
  struct stat st;
  mode_t mode = 0666;
  bool keep_mode = ::stat(final_path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
  for (int attempt = 0; attempt < 100; attempt++) {
    char suffix[7];
    random_name(suffix);
    *temp = dir + "." + base + ".tmp-" + suffix;
    int fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EEXIST || errno == EINTR)) continue;
    if (fd >= 0 && keep_mode) {
      // The owner's group where it may; the mode in any case.
      if (::fchown(fd, (uid_t)-1, st.st_gid) != 0) {
      }
      ::fchmod(fd, st.st_mode & 0777);
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool recording_bytes::recording_write_replacing(const std::string& path, const unsigned char* data, size_t n) {
  std::string temp, real;
  int fd = open_replacement(path, &temp, &real);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) {
      data += w;
      n -= (size_t)w;
    }
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), real.c_str()) != 0) ok = false;
  if (!ok) {
    int e = errno;
    ::unlink(temp.c_str());
    errno = e;
  }
  return ok;
}
