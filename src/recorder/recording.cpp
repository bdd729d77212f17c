// SPDX-License-Identifier: MIT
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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

// A file the recording is written to as it goes, open at its end.
struct Sink {
  std::string path;
  int fd = -1;
  uint64_t length = 0;  // what has been written whole
};

struct Recorder {
  bool ended = false;     // its end written (the program's end, or full)
  RecordingHeader header;
  std::vector<unsigned char> body;  // the entries of the current block
  uint64_t start_us = 0;
  uint64_t block_us = 0;  // when the current block's first entry was made
  uint64_t end_ms = 0;    // how far into the session the last block reaches
  uint64_t written = 0;   // unpacked bytes of the blocks written
  uint64_t entries = 0;   // entries made
  uint64_t calls = 0;
  uint64_t last_seq = 0;
  uint32_t hash = HASH_START;
  unsigned since_check = 0;
  int64_t prev[16][3] = {};
  std::vector<Sink> sinks;
  // Where the blocks go when no file was asked for: a nameless temporary
  // file, so that a copy of the recording can still be made.
  Sink spool;
  const RecordingFileWatch* watch = nullptr;
};

struct Replayer {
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

}  // namespace

RecordingFlags recording_flags;

namespace {

// ---- encoding one entry (the recorder) ----

uint64_t now_us(void) { return backend_clock.now_us ? backend_clock.now_us() : 0; }

bool write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

// Appends bytes to a file of the recording; one that fails is cut back to
// its last whole block and written no more, and says so.
void sink_append(Sink& s, const unsigned char* p, size_t n) {
  if (s.fd < 0) return;
  if (write_all(s.fd, p, n)) {
    s.length += n;
    return;
  }
  int e = errno;
  std::fprintf(stderr, "mibo: cannot write the recording %s: %s; it ends after %.1f s\n",
               s.path.empty() ? "(temporary file)" : s.path.c_str(), std::strerror(e),
               (double)recorder.end_ms / 1000.0);
  if (::ftruncate(s.fd, (off_t)s.length) != 0) {
  }
  ::close(s.fd);
  s.fd = -1;
}

// The file copies are made from: the first one still written.
Sink* source(void) {
  if (recorder.spool.fd >= 0) return &recorder.spool;
  for (Sink& s : recorder.sinks)
    if (s.fd >= 0) return &s;
  return nullptr;
}

// The current block, packed, to every file.
void flush_block(void) {
  if (recorder.body.empty()) return;
  uint64_t now = now_us();
  recorder.end_ms = now > recorder.start_us ? (now - recorder.start_us) / 1000 : 0;
  if (recorder.sinks.empty() && recorder.spool.fd < 0 && recorder.written == 0) {
    // Nothing asked for the recording: it is kept aside all the same.
    if (std::FILE* f = std::tmpfile()) {
      recorder.spool.fd = ::dup(fileno(f));
      std::fclose(f);
      std::vector<unsigned char> head = recording_head(recorder.header);
      sink_append(recorder.spool, head.data(), head.size());
    }
  }
  std::vector<unsigned char> block;
  if (!recording_block(recorder.body.data(), recorder.body.size(), recorder.end_ms, &block)) {
    // The entries after a lost block would not read: the files end with
    // the blocks they have, as a killed program's do.
    std::fprintf(stderr, "mibo: the recording could not be packed; it ends after %.1f s\n",
                 (double)recorder.end_ms / 1000.0);
    recorder.body.clear();
    recording_flags.recording = false;
    recorder.ended = true;
    return;
  }
  recorder.written += recorder.body.size();
  recorder.body.clear();
  if (recorder.body.capacity() > 2 * BLOCK_FLUSH_BYTES) std::vector<unsigned char>().swap(recorder.body);
  sink_append(recorder.spool, block.data(), block.size());
  for (Sink& s : recorder.sinks) sink_append(s, block.data(), block.size());
}

void begin_entry(uint8_t kind) {
  if (recorder.body.empty()) recorder.block_us = now_us();
  put_varint(&recorder.body, (recorder.calls - recorder.last_seq) << 4 | kind);
  recorder.last_seq = recorder.calls;
  recorder.entries++;
}

// The end entry, in a block of its own, after the blocks written.
std::vector<unsigned char> end_block(void) {
  std::vector<unsigned char> end;
  put_varint(&end, (recorder.calls - recorder.last_seq) << 4 | ENTRY_END);
  put_u32(&end, recorder.hash);
  std::vector<unsigned char> block;
  uint64_t now = now_us();
  uint64_t ms = now > recorder.start_us ? (now - recorder.start_us) / 1000 : 0;
  recording_block(end.data(), end.size(), ms < recorder.end_ms ? recorder.end_ms : ms, &block);
  return block;
}

// Writes the end to every file: the recording is whole. Its files stay
// open for the copies still to be made of it.
void write_end(void) {
  if (recorder.ended) return;
  flush_block();
  std::vector<unsigned char> block = end_block();
  sink_append(recorder.spool, block.data(), block.size());
  for (Sink& s : recorder.sinks) {
    sink_append(s, block.data(), block.size());
    if (s.fd >= 0 && ::fsync(s.fd) != 0) {
    }
  }
  recorder.ended = true;
}

void close_sinks(void) {
  for (Sink& s : recorder.sinks)
    if (s.fd >= 0) ::close(s.fd);
  recorder.sinks.clear();
  if (recorder.spool.fd >= 0) ::close(recorder.spool.fd);
  recorder.spool = Sink();
}

void end_service_entry(void) {
  if (++recorder.since_check >= CHECK_EVERY) {
    recorder.since_check = 0;
    begin_entry(ENTRY_CHECK);
    put_u32(&recorder.body, recorder.hash);
  }
  if (recorder.body.size() >= BLOCK_FLUSH_BYTES) flush_block();
}

// Whether the next call fits in the bounds a reader holds a file to, with
// an entry of up to `bytes` bytes, the check that may follow it and the
// end. A recording that is full ends here, as if the program had ended:
// its end is written, and the calls from here on are not recorded.
bool room_for(size_t bytes) {
  if (recorder.calls + 1 < MAX_CALLS && recorder.entries + 3 <= MAX_ENTRIES &&
      recorder.written + recorder.body.size() + bytes + 64 <= MAX_BODY)
    return true;
  std::fprintf(stderr, "mibo: the recording is full: it ends after %.1f s\n",
               (double)recorder.end_ms / 1000.0);
  write_end();
  recording_flags.recording = false;
  return false;
}

uint64_t next_call(uint8_t kind) {
  if (!recorder.body.empty() && now_us() - recorder.block_us >= BLOCK_FLUSH_US) flush_block();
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
  recording_flags.replaying = false;
  if (replayer.on_diverge) replayer.on_diverge(msg);
  else std::fprintf(stderr, "%s\n", msg.c_str());
  end_program(2);
}

void diverge_at(uint64_t call, const std::string& expected, const std::string& actual) {
  diverge("the replay diverged at call " + std::to_string(call) + ": the recording has " +
          expected + ", the program " + actual);
}

void replay_ended(void) {
  recording_flags.replaying = false;
  replayer.ended = true;
  if (replayer.rec.cut) std::fprintf(stderr, "the recording %s\n", recording_cut_note(replayer.rec).c_str());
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
  recording_bytes::recording_use_replacement(p.open_replacement);
}


void recording_note(Service s, const int64_t* v) {
  if (!recording_flags.recording || !room_for(40)) return;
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
  if (!recording_flags.recording || !room_for(MAX_TEXT + 40 + (got > MAX_FILE ? 0 : got))) return;
  uint8_t k = (uint8_t)Service::file_read;
  next_call(k);
  begin_entry(k);
  put_text(&recorder.body, name);
  put_varint(&recorder.body, result == 0 ? 0 : 1);
  if (result != 0 || got > MAX_FILE) got = 0;
  put_varint(&recorder.body, got);
  recorder.body.insert(recorder.body.end(), buf, buf + got);
  end_service_entry();
  if (result == 0 && recorder.watch && recorder.watch->read) recorder.watch->read(name, buf, got);
}

void recording_note_update(const char* name, int result, bool called, bool present,
                           const unsigned char* current, size_t got, const unsigned char* out,
                           size_t n) {
  if (!recording_flags.recording || !room_for(MAX_TEXT + 40 + (got > MAX_FILE ? 0 : got))) return;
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
  // Every save is in the files before the game goes on.
  flush_block();
  if (recorder.watch && recorder.watch->saved)
    recorder.watch->saved(name, result == 0 && called, present ? current : nullptr, got, out, n);
}

void recording_note_update_begin(const char* name) {
  if (recording_flags.recording && recorder.watch && recorder.watch->saving) recorder.watch->saving(name);
}

void replay_take(Service s, int64_t* v) {
  if (!recording_flags.replaying) return;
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
  if (recording_flags.replaying && (code & 0xFF) == 0x1B) replay_input_quit();
}

void replay_input_quit(void) {
  if (!recording_flags.replaying) return;
  recording_flags.replaying = false;
  if (replayer.on_stop) replayer.on_stop();
  end_program(0);
}

// ---- the file ----

namespace {

// Everything written of the recording so far, then (with_end) its end:
// handed to out piece by piece.
bool copy_now(bool (*out)(void*, const unsigned char*, size_t), void* ctx, bool with_end) {
  if (recording_flags.recording) flush_block();
  Sink* src = source();
  if (!src && recorder.written > 0) {
    errno = EIO;  // every file of it failed: what it held is gone
    return false;
  }
  if (!src) {
    std::vector<unsigned char> head = recording_head(recorder.header);
    if (!out(ctx, head.data(), head.size())) return false;
  } else {
    unsigned char buf[65536];
    for (uint64_t at = 0; at < src->length;) {
      size_t want = (size_t)(src->length - at < sizeof buf ? src->length - at : sizeof buf);
      ssize_t got = ::pread(src->fd, buf, want, (off_t)at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      if (!out(ctx, buf, (size_t)got)) return false;
      at += (uint64_t)got;
    }
  }
  if (recorder.ended || !with_end) return true;
  std::vector<unsigned char> end = end_block();
  return !end.empty() && out(ctx, end.data(), end.size());
}

bool append_to_vector(void* v, const unsigned char* p, size_t n) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(v);
  bytes->insert(bytes->end(), p, p + n);
  return true;
}

// Opens path afresh for the recording: the file so far is written to a
// new file beside it, which then takes its name. Its descriptor, open at
// its end, or -1 with *err.
int open_stream(const std::string& path, uint64_t* length, std::string* err) {
  std::string temp, real;
  int fd = open_replacement(path, &temp, &real);
  if (fd < 0) {
    *err = "cannot write " + path + ": " + std::strerror(errno);
    return -1;
  }
  *length = 0;
  std::pair<int, uint64_t*> to{fd, length};
  bool ok = copy_now(
      [](void* c, const unsigned char* p, size_t n) {
        auto* t = static_cast<std::pair<int, uint64_t*>*>(c);
        *t->second += n;
        return write_all(t->first, p, n);
      },
      &to, false);
  int e = errno;
  if (ok && ::rename(temp.c_str(), real.c_str()) != 0) ok = false, e = errno;
  if (!ok) {
    ::close(fd);
    ::unlink(temp.c_str());
    *err = "cannot write " + path + ": " + std::strerror(e);
    return -1;
  }
  return fd;
}

}  // namespace

std::vector<unsigned char> recording_encode_now(void) {
  std::vector<unsigned char> bytes;
  if (!copy_now(append_to_vector, &bytes, true)) bytes.clear();
  return bytes;
}

// A copy is a whole file: written through the platform's one safe save.
bool recording_copy_now(const std::string& path, std::string* err) {
  std::vector<unsigned char> bytes;
  bool ok = copy_now(append_to_vector, &bytes, true) &&
            recording_write_replacing(path, bytes.data(), bytes.size());
  if (!ok) *err = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

// ---- starting and stopping ----

static void end_at_exit(void) { recording_stop(); }

void recording_start(const char* backend) {
  static bool registered = false;
  if (!registered) std::atexit(end_at_exit);
  registered = true;
  recording_stop();
  recorder = Recorder();
  recorder.header.format = RECORDING_FORMAT;
  recorder.header.program = MIBO_VERSION;
  recorder.header.start_wall_ms = backend_clock.wall_ms ? backend_clock.wall_ms() : 0;
  recorder.header.backend = backend ? backend : "";
  recorder.start_us = now_us();
  initial_answers(recorder.prev, recorder.header.start_wall_ms);
  recording_flags.recording = true;
}

void recording_stop(void) {
  if (recording_flags.recording || !recorder.sinks.empty() || recorder.spool.fd >= 0) write_end();
  recording_flags.recording = false;
  // A file whose name another copy of the game has taken since (its own
  // last.rec, made as it started) gets this session anew: the name keeps
  // the session that ended last.
  for (Sink& s : recorder.sinks) {
    struct stat named, ours;
    if (s.fd < 0 || ::fstat(s.fd, &ours) != 0) continue;
    if (::stat(s.path.c_str(), &named) == 0 && named.st_dev == ours.st_dev &&
        named.st_ino == ours.st_ino)
      continue;
    std::string err;
    if (!recording_copy_now(s.path, &err)) std::fprintf(stderr, "mibo: %s\n", err.c_str());
  }
  close_sinks();
}

bool recording_keep(const std::string& path, std::string* err) {
  Sink s;
  s.path = path;
  s.fd = open_stream(path, &s.length, err);
  if (s.fd < 0) return false;
  recorder.sinks.push_back(s);
  return true;
}

void recording_watch_files(const RecordingFileWatch* watch) { recorder.watch = watch; }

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
  recording_flags.replaying = true;
}

void replay_on_end(void (*fn)(void)) { replayer.on_end = fn; }
void replay_on_stop(void (*fn)(void)) { replayer.on_stop = fn; }
void replay_on_diverge(void (*fn)(const std::string&)) { replayer.on_diverge = fn; }

std::string replay_finish(void) {
  if (replayer.ended || !replayer.entries) return "";
  bool whole = recording_flags.replaying && replayer.cur.kind == ENTRY_END && replayer.calls == replayer.cur.seq;
  recording_flags.replaying = false;
  if (whole) return "";
  // How far the recording goes: its end's call number.
  RecordedEntry last = replayer.cur;
  while (last.kind != ENTRY_END && replayer.entries->next(&last)) {
  }
  return "the replay diverged at call " + std::to_string(replayer.calls + 1) +
         ": the program ended, the recording goes on to call " + std::to_string(last.seq);
}

