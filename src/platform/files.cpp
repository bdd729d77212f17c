// The file service: the game's calls go to the running backend, which by
// default keeps the files as the operating system's files in one folder
// (files_posix.cpp).
#include "platform/files.h"

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files_posix.h"
#include "recorder/recording.h"

int file_read(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  if (replay_active()) return replay_take_read(name, buf, cap, got);
  *got = 0;
  Backend* b = platform_backend();
  int r = b ? b->read_file(name, buf, cap, got) : posix_read_file(name, buf, cap, got);
  recording_note_read(name, r, buf, *got);
  return r;
}

// While recording, what the update found in the file is an input of the
// game like a read: it is kept with the update's result. The last call of
// fn counts (an update starts again when another program replaced the file).
namespace {
struct Seen {
  file_update_fn fn = nullptr;
  void* ctx = nullptr;
  bool called = false;
  bool present = false;
  std::vector<unsigned char> current;
  std::vector<unsigned char> out;
};

void seen_fn(void* c, const unsigned char* current, size_t got, unsigned char* out) {
  Seen* s = (Seen*)c;
  s->called = true;
  s->present = current != nullptr;
  if (current) s->current.assign(current, current + got);
  else s->current.clear();
  s->fn(s->ctx, current, got, out);
  s->out.assign(out, out + s->out.size());
}
}  // namespace

int file_update(const char* name, size_t n, file_update_fn fn, void* ctx) {
  // A replayed game never writes the player's files.
  if (replay_active()) return replay_take_update(name, n, fn, ctx);
  Backend* b = platform_backend();
  if (!recording_active())
    return b ? b->update_file(name, n, fn, ctx) : posix_update_file(name, n, fn, ctx);
  Seen s;
  s.fn = fn;
  s.ctx = ctx;
  s.out.resize(n);
  int r = b ? b->update_file(name, n, seen_fn, &s) : posix_update_file(name, n, seen_fn, &s);
  recording_note_update(name, r, s.called, s.present, s.current.data(), s.current.size(),
                        s.out.data(), n);
  return r;
}

int Backend::read_file(const char* name, unsigned char* buf, size_t cap, size_t* got) {
  return posix_read_file(name, buf, cap, got);
}

int Backend::update_file(const char* name, size_t n, file_update_fn fn, void* ctx) {
  return posix_update_file(name, n, fn, ctx);
}
