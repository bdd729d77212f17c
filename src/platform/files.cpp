// SPDX-License-Identifier: MIT
// The file service: the game's calls go to the running backend, which by
// default keeps the files as the operating system's files in one folder
// (files_posix.cpp).
#include "platform/files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files_posix.h"
#include "recorder/recording.h"

// The name the player last entered, as the entry point found it kept and as
// the game entered it since; it is read under this name, which no file of
// the data folder can have.
static const char LAST_NAME[] = "(last name)";
static std::string last_name, entered_name;
static bool name_entered = false;

void player_name_use(const std::string& name) { last_name = name; }
bool player_name_entered(std::string* name) {
  if (name_entered) *name = entered_name;
  return name_entered;
}

void file_last_name(char* buf, size_t cap, size_t* got) {
  *got = 0;
  if (replay_active()) {
    replay_take_read(LAST_NAME, (unsigned char*)buf, cap, got);
    return;
  }
  *got = last_name.size() < cap ? last_name.size() : cap;
  std::memcpy(buf, last_name.data(), *got);
  recording_note_read(LAST_NAME, 0, (const unsigned char*)buf, *got);
}

void file_name_entered(const char* name) {
  entered_name = name;
  name_entered = true;
  last_name = name;
}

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
  recording_note_update_begin(name);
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
#include <cstring>
