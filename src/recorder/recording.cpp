// The recorder and the replayer of the machine services' answers (the file
// they are kept in is recording_file.cpp's).
//
// Every call of a recorded service gets the next sequence number. An entry
// is written only when a call's answer differs from the previous answer of
// the same service, so the busy polling of an idle game costs nothing but
// the clock's ticks. Since unchanged calls leave no trace, a running hash
// of the kinds of all calls is written every CHECK_EVERY entries: a replay
// that reads the services in another order trips over an entry of the
// wrong kind or over the next check, and stops there.
#include "recorder/recording.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "recorder/recording_file.h"

using namespace recording_bytes;

#ifndef MIBO_VERSION
#define MIBO_VERSION "unknown"
#endif

namespace {
// ---- the state ----

// The running backend's clocks, as the services last handed them over.
RecordingClock backend_clock;

struct Recorder {
  bool on = false;
  RecordingHeader header;
  std::vector<unsigned char> body;
  uint64_t calls = 0;
  uint64_t last_seq = 0;
  uint32_t hash = HASH_START;
  unsigned since_check = 0;
  int64_t prev[16][3] = {};
  uint64_t entries = 0;
  // The file's bounds reached: the calls from here on are not recorded,
  // and the recording ends where they began.
  bool full = false;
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

Recorder recorder;
Replayer replayer;

// ---- encoding one entry (the recorder) ----

void begin_entry(uint8_t kind) {
  recorder.entries++;
  put_varint(&recorder.body, (recorder.calls - recorder.last_seq) << 4 | kind);
  recorder.last_seq = recorder.calls;
}

void end_service_entry(void) {
  if (++recorder.since_check >= CHECK_EVERY) {
    recorder.since_check = 0;
    begin_entry(ENTRY_CHECK);
    put_u32(&recorder.body, recorder.hash);
  }
}

// Whether the next call fits in the file's bounds, with an entry of up to
// `bytes` bytes, the check that may follow it and the end. Once one does
// not, none does.
bool room_for(size_t bytes) {
  if (recorder.full) return false;
  recorder.full = recorder.calls + 1 >= MAX_CALLS || recorder.entries + 3 > MAX_ENTRIES ||
           recorder.body.size() + bytes + 64 > MAX_BODY;
  return !recorder.full;
}

uint64_t next_call(uint8_t kind) {
  recorder.calls++;
  recorder.hash = mix(recorder.hash, kind);
  return recorder.calls;
}

// ---- the replay's stops ----

// The replay ends the program from inside the game's calls: the screen is
// closed first, as the game's own end closes it, so that the backend's
// threads (the window's sound and its signal wake) are stopped and joined
// before exit() destroys what they use.
void (*backend_shut)(void) = nullptr;

[[noreturn]] void end_program(int status) {
  std::fflush(stdout);
  if (backend_shut) backend_shut();
  std::exit(status);
}

void diverge(const std::string& msg) {
  replayer.on = false;
  if (replayer.on_diverge) replayer.on_diverge(msg);
  else std::fprintf(stderr, "%s\n", msg.c_str());
  end_program(2);
}

void diverge_at(uint64_t call, const std::string& expected, const std::string& actual) {
  diverge("the replay diverged at call " + std::to_string(call) + ": the recording has " +
          expected + ", the program " + actual);
}

void replay_ended(void) {
  replayer.on = false;
  replayer.ended = true;
  if (replayer.on_end) replayer.on_end();
  end_program(0);
}

// The next entry; a recording that ends without its end (it was checked
// whole, so only one made in memory) ends after its last entry.
void advance(void) {
  if (!replayer.entries->next(&replayer.cur)) {
    uint64_t seq = replayer.cur.seq;
    replayer.cur = RecordedEntry();
    replayer.cur.kind = ENTRY_END;
    replayer.cur.seq = seq;
    replayer.cur.v[0] = (int64_t)replayer.hash;
  }
}

// Moves the replay to call n of kind k: the entry of this call, if there is
// one (nullptr when the answer did not change). Ends the replay past the
// recording's end.
const RecordedEntry* replay_call(uint8_t k) {
  replayer.calls++;
  replayer.hash = mix(replayer.hash, k);
  static RecordedEntry used;
  const RecordedEntry& e = replayer.cur;
  if (e.kind == ENTRY_END) {
    if (replayer.calls > e.seq) replay_ended();
    return nullptr;
  }
  if (e.seq != replayer.calls) return nullptr;
  if (e.kind != k)
    diverge_at(replayer.calls, recording_service_name((Service)e.kind),
               std::string("reads ") + recording_service_name((Service)k));
  used = std::move(replayer.cur);
  advance();
  return &used;
}

// The checks due after this call.
void replay_checks(void) {
  for (;;) {
    const RecordedEntry& e = replayer.cur;
    if (e.kind == ENTRY_END && e.seq == replayer.calls) {
      if (e.v[0] != (int64_t)replayer.hash) break;
      return;
    }
    if (e.kind != ENTRY_CHECK || e.seq > replayer.calls) return;
    if (e.v[0] != (int64_t)replayer.hash) break;
    replayer.good_check = e.seq;
    advance();
  }
  diverge("the replay diverged between call " + std::to_string(replayer.good_check + 1) + " and call " +
          std::to_string(replayer.calls) +
          ": the program reads the services in another order than the recording");
}

// Keeps a replay of the window at the pace it was played: a clock reading
// is not given out before its time on the backend's clock. On the headless
// machine the wait is a jump of the virtual clock, through the script.
void pace(uint8_t k, int64_t v) {
  const RecordingClock& b = backend_clock;
  if (!b.now_us) return;
  int64_t ms = v * unit_ms(k) - replayer.rec.header.start_wall_ms;
  if (ms <= 0) return;
  uint64_t t = replayer.base_us + (uint64_t)ms * 1000;
  if (t > b.now_us()) b.wait_until_us(t);
}

}  // namespace


void recording_use_clock(const RecordingClock& c) { backend_clock = c; }
void recording_use_platform(const RecordingPlatform& p) {
  backend_shut = p.shut;
  recording_bytes::recording_use_save(p.save);
}

static void note_read(const char* name, int result, const unsigned char* buf, size_t got);
static void note_update(const char* name, int result, bool called, bool present,
                        const unsigned char* current, size_t got);

bool recording_active(void) { return recorder.on; }
bool replay_active(void) { return replayer.on; }

void recording_note(Service s, const int64_t* v) {
  if (!recorder.on || !room_for(40)) return;
  uint8_t k = (uint8_t)s;
  next_call(k);
  int64_t* prev = recorder.prev[answer_slot(k)];
  if (s == Service::mouse_read || s == Service::pointer) {
    uint8_t mask = 0;
    int fields = s == Service::pointer ? 2 : 3;
    for (int i = 0; i < fields; i++)
      if (v[i] != prev[i]) mask |= (uint8_t)(1 << i);
    if (!mask) return;
    begin_entry(k);
    recorder.body.push_back(mask);
    for (int i = 0; i < fields; i++)
      if (mask & (1 << i)) put_varint(&recorder.body, zigzag(v[i] - prev[i]));
    for (int i = 0; i < fields; i++) prev[i] = v[i];
  } else {
    if (v[0] == prev[0]) return;
    begin_entry(k);
    if (is_clock(k)) put_varint(&recorder.body, zigzag(v[0] - prev[0]));
    else put_varint(&recorder.body, zigzag(v[0]));
    prev[0] = v[0];
  }
  end_service_entry();
}

void recording_note_read(const char* name, int result, const unsigned char* buf, size_t got) {
  if (!recorder.on) return;
  if (room_for(MAX_TEXT + 40 + (got > MAX_FILE ? 0 : got))) note_read(name, result, buf, got);
  if (result == 0 && recorder.watch) recorder.watch(name, buf, got, false);
}

static void note_read(const char* name, int result, const unsigned char* buf, size_t got) {
  uint8_t k = (uint8_t)Service::file_read;
  next_call(k);
  begin_entry(k);
  put_text(&recorder.body, name);
  put_varint(&recorder.body, result == 0 ? 0 : 1);
  if (result != 0 || got > MAX_FILE) got = 0;
  put_varint(&recorder.body, got);
  recorder.body.insert(recorder.body.end(), buf, buf + got);
  end_service_entry();
}

void recording_note_update(const char* name, int result, bool called, bool present,
                           const unsigned char* current, size_t got, const unsigned char* out,
                           size_t n) {
  if (!recorder.on) return;
  if (room_for(MAX_TEXT + 40 + (got > MAX_FILE ? 0 : got)))
    note_update(name, result, called, present, current, got);
  if (result == 0 && called && recorder.watch) recorder.watch(name, out, n, true);
}

static void note_update(const char* name, int result, bool called, bool present,
                        const unsigned char* current, size_t got) {
  uint8_t k = (uint8_t)Service::file_update;
  next_call(k);
  begin_entry(k);
  put_text(&recorder.body, name);
  put_varint(&recorder.body, result == 0 ? 0 : 1);
  if (got > MAX_FILE) got = 0;
  uint64_t state = !called ? 0 : !present ? 1 : 2;
  put_varint(&recorder.body, state);
  if (state == 2) {
    put_varint(&recorder.body, got);
    recorder.body.insert(recorder.body.end(), current, current + got);
  }
  end_service_entry();
}

void replay_take(Service s, int64_t* v) {
  if (!replayer.on) return;
  uint8_t k = (uint8_t)s;
  const RecordedEntry* e = replay_call(k);
  int64_t* prev = replayer.prev[answer_slot(k)];
  if (e)
    for (int i = 0; i < 3; i++) prev[i] = e->v[i];
  if (s == Service::speaker) {
    if (v[0] != prev[0])
      diverge_at(replayer.calls, "a tone of " + std::to_string(prev[0]) + " Hz",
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
  if (!e) diverge_at(replayer.calls, "another service", std::string("reads the file ") + name);
  if (e->name != name)
    diverge_at(replayer.calls, "a read of " + e->name, std::string("reads ") + name);
  if (e->data.size() > cap)
    diverge_at(replayer.calls, std::to_string(e->data.size()) + " bytes read",
               "reads at most " + std::to_string(cap));
  if (!e->data.empty()) std::memcpy(buf, e->data.data(), e->data.size());
  *got = e->data.size();
  int result = (int)e->v[0];
  replay_checks();
  return result;
}

int replay_take_update(const char* name, size_t n,
                       void (*fn)(void*, const unsigned char*, size_t, unsigned char*),
                       void* ctx) {
  const RecordedEntry* e = replay_call((uint8_t)Service::file_update);
  if (!e) diverge_at(replayer.calls, "another service", std::string("updates the file ") + name);
  if (e->name != name)
    diverge_at(replayer.calls, "an update of " + e->name, std::string("updates ") + name);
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
  if (result == 0 && !replayer.save_folder.empty() && std::strchr(name, '/') == nullptr &&
      name[0] != '.' && name[0]) {
    std::string path = replayer.save_folder + "/" + name;
    if (!recording_write_replacing(path, out.data(), n))
      std::fprintf(stderr, "cannot write the replay's %s: %s\n", path.c_str(), std::strerror(errno));
  }
  return result;
}

void replay_input_key(uint16_t code) {
  if (replayer.on && (code & 0xFF) == 0x1B) replay_input_quit();
}

void replay_input_quit(void) {
  if (!replayer.on) return;
  replayer.on = false;
  if (replayer.on_stop) replayer.on_stop();
  end_program(0);
}

// ---- the file ----

std::vector<unsigned char> recording_encode_now(void) {
  std::vector<unsigned char> body = recorder.body;
  put_varint(&body, (recorder.calls - recorder.last_seq) << 4 | ENTRY_END);
  put_u32(&body, recorder.hash);
  return recording_pack(recorder.header, body);
}

// ---- starting and stopping ----

void recording_start(const char* backend) {
  recorder = Recorder();
  recorder.header.format = RECORDING_FORMAT;
  recorder.header.program = MIBO_VERSION;
  recorder.header.start_wall_ms = backend_clock.wall_ms ? backend_clock.wall_ms() : 0;
  recorder.header.backend = backend ? backend : "";
  initial_answers(recorder.prev, recorder.header.start_wall_ms);
  recorder.on = true;
}

void recording_stop(void) { recorder.on = false; }

static std::vector<std::string> exit_paths;

static void keep_now(void) {
  if (!recorder.on) return;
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
  recorder.watch = fn;
}

void replay_start(const Recording& rec, const std::string& save_folder) {
  replayer.rec = rec;
  delete replayer.entries;
  replayer.entries = new RecordingEntries(replayer.rec);
  replayer.calls = 0;
  replayer.hash = HASH_START;
  replayer.good_check = 0;
  replayer.ended = false;
  replayer.cur = RecordedEntry();
  replayer.cur.kind = ENTRY_END;
  advance();
  initial_answers(replayer.prev, rec.header.start_wall_ms);
  replayer.base_us = backend_clock.now_us ? backend_clock.now_us() : 0;
  replayer.save_folder = save_folder;
  replayer.on = true;
}

void replay_on_end(void (*fn)(void)) { replayer.on_end = fn; }
void replay_on_stop(void (*fn)(void)) { replayer.on_stop = fn; }
void replay_on_diverge(void (*fn)(const std::string&)) { replayer.on_diverge = fn; }

std::string replay_finish(void) {
  if (replayer.ended || !replayer.entries) return "";
  bool whole = replayer.on && replayer.cur.kind == ENTRY_END && replayer.calls == replayer.cur.seq;
  replayer.on = false;
  if (whole) return "";
  // How far the recording goes: its end's call number.
  RecordedEntry last = replayer.cur;
  while (last.kind != ENTRY_END && replayer.entries->next(&last)) {
  }
  return "the replay diverged at call " + std::to_string(replayer.calls + 1) +
         ": the program ended, the recording goes on to call " + std::to_string(last.seq);
}
