// The recorder and the replayer of the machine services' answers, and the
// file they are kept in.
//
// Every call of a recorded service gets the next sequence number. An entry
// is written only when a call's answer differs from the previous answer of
// the same service, so the busy polling of an idle game costs nothing but
// the clock's ticks. Since unchanged calls leave no trace, a running hash
// of the kinds of all calls is written every CHECK_EVERY entries: a replay
// that reads the services in another order trips over an entry of the
// wrong kind or over the next check, and stops there.
#include "platform/recording.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/backend.h"

#ifndef MIBO_VERSION
#define MIBO_VERSION "unknown"
#endif

namespace {

const unsigned char MAGIC[8] = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A};
const unsigned CHECK_EVERY = 64;
const size_t MAX_TEXT = 255;          // names, version and backend strings
const size_t MAX_FILE = 1 << 20;      // bytes of one file read
// The unpacked entries: weeks of an idle game (some 0.7 MB an hour), yet a
// file cannot make the reader take more than this. The entries are read
// one by one as the replay goes, never all held.
const uint64_t MAX_BODY = 256u << 20;

uint32_t mix(uint32_t h, uint8_t kind) { return (h ^ kind) * 16777619u; }
const uint32_t HASH_START = 2166136261u;

bool is_clock(uint8_t k) {
  return k == (uint8_t)Service::rtc_time || k == (uint8_t)Service::rtc_date ||
         k == (uint8_t)Service::gettime || k == (uint8_t)Service::randomize;
}

// The clock unit of a service, in ms.
int64_t unit_ms(uint8_t k) { return k == (uint8_t)Service::gettime ? 10 : 1000; }

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

// ---- bytes ----

void put_varint(std::vector<unsigned char>* o, uint64_t v) {
  while (v >= 0x80) {
    o->push_back((unsigned char)(v | 0x80));
    v >>= 7;
  }
  o->push_back((unsigned char)v);
}

uint64_t zigzag(int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); }
int64_t unzigzag(uint64_t v) { return (int64_t)(v >> 1) ^ -(int64_t)(v & 1); }

void put_text(std::vector<unsigned char>* o, const std::string& s) {
  size_t n = s.size() < MAX_TEXT ? s.size() : MAX_TEXT;
  put_varint(o, n);
  o->insert(o->end(), s.begin(), s.begin() + (long)n);
}

void put_u32(std::vector<unsigned char>* o, uint32_t v) {
  for (int i = 0; i < 4; i++) o->push_back((unsigned char)(v >> (8 * i)));
}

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

// ---- the state ----

struct Recorder {
  bool on = false;
  RecordingHeader header;
  std::vector<unsigned char> body;
  uint64_t calls = 0;
  uint64_t last_seq = 0;
  uint32_t hash = HASH_START;
  unsigned since_check = 0;
  int64_t prev[16][3] = {};
  void (*watch)(const char*, const unsigned char*, size_t, bool) = nullptr;
};

struct Replayer {
  bool on = false;
  Recording rec;
  RecordingEntries* entries = nullptr;
  RecordedEntry cur;          // the next entry not yet used
  uint64_t calls = 0;
  uint32_t hash = HASH_START;
  uint64_t good_check = 0;
  int64_t prev[16][3] = {};
  uint64_t base_us = 0;
  std::string save_folder;
  bool ended = false;
  void (*on_end)(void) = nullptr;
  void (*on_stop)(void) = nullptr;
  void (*on_diverge)(const std::string&) = nullptr;
};

Recorder R;
Replayer P;

// The answers before the first call: the clocks as at the start, all else 0.
void initial_answers(int64_t prev[16][3], int64_t start_ms) {
  std::memset(prev, 0, sizeof(int64_t) * 16 * 3);
  for (uint8_t k = 0; k < 16; k++)
    if (is_clock(k)) prev[k][0] = floor_div(start_ms, unit_ms(k));
}

// ---- encoding one entry (the recorder) ----

void begin_entry(uint8_t kind) {
  put_varint(&R.body, (R.calls - R.last_seq) << 4 | kind);
  R.last_seq = R.calls;
}

void end_service_entry(void) {
  if (++R.since_check >= CHECK_EVERY) {
    R.since_check = 0;
    begin_entry(ENTRY_CHECK);
    put_u32(&R.body, R.hash);
  }
}

uint64_t next_call(uint8_t kind) {
  R.calls++;
  R.hash = mix(R.hash, kind);
  return R.calls;
}

// ---- the replay's stops ----

void diverge(const std::string& msg) {
  P.on = false;
  if (P.on_diverge) P.on_diverge(msg);
  else std::fprintf(stderr, "%s\n", msg.c_str());
  std::fflush(stdout);
  std::exit(2);
}

void diverge_at(uint64_t call, const std::string& expected, const std::string& actual) {
  diverge("the replay diverged at call " + std::to_string(call) + ": the recording has " +
          expected + ", the program " + actual);
}

void replay_ended(void) {
  P.on = false;
  P.ended = true;
  if (P.on_end) P.on_end();
  std::fflush(stdout);
  std::exit(0);
}

// The next entry; a recording that ends without its end (it was checked
// whole, so only one made in memory) ends after its last entry.
void advance(void) {
  if (!P.entries->next(&P.cur)) {
    uint64_t seq = P.cur.seq;
    P.cur = RecordedEntry();
    P.cur.kind = ENTRY_END;
    P.cur.seq = seq;
    P.cur.v[0] = (int64_t)P.hash;
  }
}

// Moves the replay to call n of kind k: the entry of this call, if there is
// one (nullptr when the answer did not change). Ends the replay past the
// recording's end.
const RecordedEntry* replay_call(uint8_t k) {
  P.calls++;
  P.hash = mix(P.hash, k);
  static RecordedEntry used;
  const RecordedEntry& e = P.cur;
  if (e.kind == ENTRY_END) {
    if (P.calls > e.seq) replay_ended();
    return nullptr;
  }
  if (e.seq != P.calls) return nullptr;
  if (e.kind != k)
    diverge_at(P.calls, service_name((Service)e.kind),
               std::string("reads ") + service_name((Service)k));
  used = std::move(P.cur);
  advance();
  return &used;
}

// The checks due after this call.
void replay_checks(void) {
  for (;;) {
    const RecordedEntry& e = P.cur;
    if (e.kind == ENTRY_END && e.seq == P.calls) {
      if (e.v[0] != (int64_t)P.hash) break;
      return;
    }
    if (e.kind != ENTRY_CHECK || e.seq > P.calls) return;
    if (e.v[0] != (int64_t)P.hash) break;
    P.good_check = e.seq;
    advance();
  }
  diverge("the replay diverged between call " + std::to_string(P.good_check + 1) + " and call " +
          std::to_string(P.calls) +
          ": the program reads the services in another order than the recording");
}

// Keeps a replay of the window at the pace it was played: a clock reading
// is not given out before its time on the backend's clock. On the headless
// machine the wait is a jump of the virtual clock, through the script.
void pace(uint8_t k, int64_t v) {
  Backend* b = platform_backend();
  if (!b) return;
  int64_t ms = v * unit_ms(k) - P.rec.header.start_wall_ms;
  if (ms <= 0) return;
  uint64_t t = P.base_us + (uint64_t)ms * 1000;
  if (t > b->now_us()) b->wait_until_us(t);
}

}  // namespace

const char* service_name(Service s) {
  switch (s) {
    case Service::mouse_reset: return "mouse_reset";
    case Service::mouse_read: return "mouse_read";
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

bool recording_active(void) { return R.on; }
bool replay_active(void) { return P.on; }

void recording_note(Service s, const int64_t* v) {
  if (!R.on) return;
  uint8_t k = (uint8_t)s;
  next_call(k);
  int64_t* prev = R.prev[k];
  if (s == Service::mouse_read) {
    uint8_t mask = 0;
    for (int i = 0; i < 3; i++)
      if (v[i] != prev[i]) mask |= (uint8_t)(1 << i);
    if (!mask) return;
    begin_entry(k);
    R.body.push_back(mask);
    for (int i = 0; i < 3; i++)
      if (mask & (1 << i)) put_varint(&R.body, zigzag(v[i] - prev[i]));
    for (int i = 0; i < 3; i++) prev[i] = v[i];
  } else {
    if (v[0] == prev[0]) return;
    begin_entry(k);
    if (is_clock(k)) put_varint(&R.body, zigzag(v[0] - prev[0]));
    else put_varint(&R.body, zigzag(v[0]));
    prev[0] = v[0];
  }
  end_service_entry();
}

void recording_note_read(const char* name, int result, const unsigned char* buf, size_t got) {
  if (!R.on) return;
  uint8_t k = (uint8_t)Service::file_read;
  next_call(k);
  begin_entry(k);
  put_text(&R.body, name);
  put_varint(&R.body, result == 0 ? 0 : 1);
  if (result != 0 || got > MAX_FILE) got = 0;
  put_varint(&R.body, got);
  R.body.insert(R.body.end(), buf, buf + got);
  end_service_entry();
  if (result == 0 && R.watch) R.watch(name, buf, got, false);
}

void recording_note_update(const char* name, int result, bool called, bool present,
                           const unsigned char* current, size_t got, const unsigned char* out,
                           size_t n) {
  if (!R.on) return;
  uint8_t k = (uint8_t)Service::file_update;
  next_call(k);
  begin_entry(k);
  put_text(&R.body, name);
  put_varint(&R.body, result == 0 ? 0 : 1);
  if (got > MAX_FILE) got = 0;
  uint64_t state = !called ? 0 : !present ? 1 : 2;
  put_varint(&R.body, state);
  if (state == 2) {
    put_varint(&R.body, got);
    R.body.insert(R.body.end(), current, current + got);
  }
  end_service_entry();
  if (result == 0 && called && R.watch) R.watch(name, out, n, true);
}

void replay_take(Service s, int64_t* v) {
  if (!P.on) return;
  uint8_t k = (uint8_t)s;
  const RecordedEntry* e = replay_call(k);
  int64_t* prev = P.prev[k];
  if (e)
    for (int i = 0; i < 3; i++) prev[i] = e->v[i];
  if (s == Service::speaker) {
    if (v[0] != prev[0])
      diverge_at(P.calls, "a tone of " + std::to_string(prev[0]) + " Hz",
                 "asks for " + std::to_string(v[0]) + " Hz");
  } else {
    for (int i = 0; i < 3; i++) v[i] = prev[i];
  }
  replay_checks();
  if (is_clock(k)) pace(k, v[0]);
}

int replay_take_read(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  *got = 0;
  const RecordedEntry* e = replay_call((uint8_t)Service::file_read);
  if (!e) diverge_at(P.calls, "another service", std::string("reads the file ") + name);
  if (e->name != name)
    diverge_at(P.calls, "a read of " + e->name, std::string("reads ") + name);
  if (e->data.size() > cap)
    diverge_at(P.calls, std::to_string(e->data.size()) + " bytes read",
               "reads at most " + std::to_string(cap));
  if (!e->data.empty()) std::memcpy(buf, e->data.data(), e->data.size());
  *got = e->data.size();
  int result = (int)e->v[0];
  replay_checks();
  return result;
}

static bool write_replacing(const std::string& path, const unsigned char* data, size_t n);

int replay_take_update(const char* name, size_t n,
                       void (*fn)(void*, const unsigned char*, size_t, unsigned char*),
                       void* ctx) {
  const RecordedEntry* e = replay_call((uint8_t)Service::file_update);
  if (!e) diverge_at(P.calls, "another service", std::string("updates the file ") + name);
  if (e->name != name)
    diverge_at(P.calls, "an update of " + e->name, std::string("updates ") + name);
  int result = (int)e->v[0];
  replay_checks();
  if (e->v[1] == 0) return result;
  std::vector<unsigned char> out(n);
  const unsigned char* current = e->v[1] == 2 ? e->data.data() : nullptr;
  static const unsigned char none = 0;
  if (e->v[1] == 2 && e->data.empty()) current = &none;
  fn(ctx, current, e->data.size() < n ? e->data.size() : n, out.data());
  // The replayed game's file goes to the scratch folder only; the name is
  // the recording's own and may not lead out of it.
  if (result == 0 && !P.save_folder.empty() && std::strchr(name, '/') == nullptr &&
      name[0] != '.' && name[0]) {
    std::string path = P.save_folder + "/" + name;
    if (!write_replacing(path, out.data(), n))
      std::fprintf(stderr, "cannot write the replay's %s: %s\n", path.c_str(), std::strerror(errno));
  }
  return result;
}

void replay_input_key(uint16_t code) {
  if (P.on && (code & 0xFF) == 0x1B) replay_input_quit();
}

void replay_input_quit(void) {
  if (!P.on) return;
  P.on = false;
  if (P.on_stop) P.on_stop();
  std::fflush(stdout);
  std::exit(0);
}

// ---- the file ----

std::vector<unsigned char> recording_encode_now(void) {
  std::vector<unsigned char> body = R.body;
  put_varint(&body, (R.calls - R.last_seq) << 4 | ENTRY_END);
  put_u32(&body, R.hash);

  std::vector<unsigned char> out(MAGIC, MAGIC + 8);
  put_varint(&out, RECORDING_FORMAT);
  put_text(&out, R.header.program);
  put_varint(&out, zigzag(R.header.start_wall_ms));
  put_text(&out, R.header.backend);
  uLongf packed_n = compressBound((uLong)body.size());
  std::vector<unsigned char> packed(packed_n);
  if (compress2(packed.data(), &packed_n, body.data(), (uLong)body.size(), 9) != Z_OK)
    return std::vector<unsigned char>();
  put_varint(&out, body.size());
  put_varint(&out, packed_n);
  out.insert(out.end(), packed.begin(), packed.begin() + (long)packed_n);
  put_u32(&out, (uint32_t)crc32(0, out.data(), (uInt)out.size()));
  return out;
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
  if (k > (uint8_t)Service::file_update) return r.fail("an entry is of no known kind");
  if (e.seq <= st.last_service) return r.fail("two entries are for the same call");
  st.last_service = e.seq;
  int64_t* p = st.prev[k];
  if (k == (uint8_t)Service::mouse_read) {
    const unsigned char* m;
    if (!r.bytes(1, &m)) return false;
    e.mask = *m;
    if (e.mask == 0 || e.mask > 7) return r.fail("a mouse entry is malformed");
    for (int i = 0; i < 3; i++)
      if (e.mask & (1 << i)) p[i] += unzigzag(r.varint());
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
    : p_(rec.body.data()), end_(rec.body.data() + rec.body.size()) {
  initial_answers(st_.prev, rec.header.start_wall_ms);
}

bool RecordingEntries::next(RecordedEntry* e, const char** why) {
  if (why) *why = nullptr;
  if (st_.done || failed_) return false;
  Reader r{p_, end_};
  bool ok = decode_entry(r, st_, e);
  p_ = r.p;
  if (!ok) {
    failed_ = true;
    if (why) *why = r.why;
  }
  return ok;
}

bool recording_decode(const unsigned char* data, size_t n, Recording* out, std::string* err) {
  *out = Recording();
  auto bad = [&](const std::string& why) {
    *err = why;
    *out = Recording();
    return false;
  };
  if (n < 8 || std::memcmp(data, MAGIC, 8) != 0) return bad("not a recording of this game");
  Reader r{data + 8, data + n};
  uint64_t format = r.varint();
  if (r.ok && format != RECORDING_FORMAT)
    return bad("a recording of format " + std::to_string(format) + "; this program reads format " +
               std::to_string(RECORDING_FORMAT));
  RecordingHeader& h = out->header;
  h.format = (unsigned)format;
  h.program = r.text();
  h.start_wall_ms = unzigzag(r.varint());
  h.backend = r.text();
  uint64_t raw_n = r.varint();
  uint64_t packed_n = r.varint();
  if (!r.ok) return bad(std::string("damaged or cut short: ") + r.why);
  if (packed_n + 4 != (uint64_t)(r.end - r.p))
    return bad("damaged or cut short: its length is not the one it gives");
  const unsigned char* packed = r.p;
  uint32_t crc = (uint32_t)crc32(0, data, (uInt)(n - 4));
  Reader tail{data + n - 4, data + n};
  if (tail.u32() != crc) return bad("damaged: its checksum does not match");
  // Deflate packs at most about a thousand to one.
  if (raw_n > MAX_BODY || raw_n > packed_n * 1100 + 64) return bad("damaged: its body is too large");
  if (h.start_wall_ms < -((int64_t)1 << 45) || h.start_wall_ms > ((int64_t)1 << 45))
    return bad("damaged: its start time is out of range");
  std::vector<unsigned char> raw((size_t)raw_n + 1);
  uLongf got = (uLongf)raw_n;
  if (uncompress(raw.data(), &got, packed, (uLong)packed_n) != Z_OK || got != raw_n)
    return bad("damaged: its body cannot be unpacked");
  raw.resize((size_t)raw_n);
  out->body.swap(raw);
  // Every entry read through once, so that a replay meets no damage.
  RecordingEntries it(*out);
  RecordedEntry e;
  const char* why = nullptr;
  while (it.next(&e, &why)) {
  }
  if (why) return bad(std::string("damaged: ") + why);
  return true;
}

bool recording_load(const char* path, Recording* out, std::string* err) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    *err = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + got);
    if (bytes.size() > MAX_BODY) break;
  }
  bool read_failed = std::ferror(f) != 0;
  std::fclose(f);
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

// Writes the file whole or not at all: into a new file beside it, made
// with O_EXCL under a name no one can have planted, then renamed over it.
static bool write_replacing(const std::string& path, const unsigned char* data, size_t n) {
  std::string temp = path + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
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
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) {
    int e = errno;
    ::unlink(name.data());
    errno = e;
  }
  return ok;
}

bool recording_write(const char* path, const std::vector<unsigned char>& bytes, std::string* err) {
  if (bytes.empty()) {
    *err = "the recording could not be packed";
    return false;
  }
  if (!write_replacing(path, bytes.data(), bytes.size())) {
    *err = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// ---- starting and stopping ----

void recording_start(const char* backend) {
  R = Recorder();
  Backend* b = platform_backend();
  R.header.format = RECORDING_FORMAT;
  R.header.program = MIBO_VERSION;
  R.header.start_wall_ms = b ? b->wall_ms() : 0;
  R.header.backend = backend ? backend : "";
  initial_answers(R.prev, R.header.start_wall_ms);
  R.on = true;
}

void recording_stop(void) { R.on = false; }

static std::vector<std::string> exit_paths;

static void keep_now(void) {
  if (!R.on) return;
  std::vector<unsigned char> bytes = recording_encode_now();
  for (const std::string& p : exit_paths) {
    std::string err;
    if (!recording_write(p.c_str(), bytes, &err)) std::fprintf(stderr, "%s\n", err.c_str());
  }
}

void recording_keep_at_exit(const std::string& path) {
  if (exit_paths.empty()) std::atexit(keep_now);
  exit_paths.push_back(path);
}

void recording_watch_files(void (*fn)(const char*, const unsigned char*, size_t, bool)) {
  R.watch = fn;
}

void replay_start(const Recording& rec, const std::string& save_folder) {
  P.rec = rec;
  delete P.entries;
  P.entries = new RecordingEntries(P.rec);
  P.calls = 0;
  P.hash = HASH_START;
  P.good_check = 0;
  P.ended = false;
  P.cur = RecordedEntry();
  P.cur.kind = ENTRY_END;
  advance();
  initial_answers(P.prev, rec.header.start_wall_ms);
  Backend* b = platform_backend();
  P.base_us = b ? b->now_us() : 0;
  P.save_folder = save_folder;
  P.on = true;
}

void replay_on_end(void (*fn)(void)) { P.on_end = fn; }
void replay_on_stop(void (*fn)(void)) { P.on_stop = fn; }
void replay_on_diverge(void (*fn)(const std::string&)) { P.on_diverge = fn; }

std::string replay_finish(void) {
  if (P.ended || !P.entries) return "";
  bool whole = P.on && P.cur.kind == ENTRY_END && P.calls == P.cur.seq;
  P.on = false;
  if (whole) return "";
  // How far the recording goes: its end's call number.
  RecordedEntry last = P.cur;
  while (last.kind != ENTRY_END && P.entries->next(&last)) {
  }
  return "the replay diverged at call " + std::to_string(P.calls + 1) +
         ": the program ended, the recording goes on to call " + std::to_string(last.seq);
}

void replay_stop(void) { P.on = false; }
