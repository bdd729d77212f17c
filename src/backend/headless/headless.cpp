// SPDX-License-Identifier: MIT
// The headless machine: the framebuffer in memory, a virtual clock that
// moves only when the program waits or polls, and input read from a script,
// so a run replays identically from the same start and the same script.
//
// The script is a timeline: whenever the clock moves, in a wait or a poll,
// it stops at each line that comes due on the way, carries the line out and
// goes on. A picture or a dump due in the middle of a five-second message
// shows the message; a key or a button due then changes the machine then,
// and the program finds it when it next looks, as it would on the real
// machine.
#include "backend/headless/headless.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "desktop/console_posix.h"
#include "desktop/civil_days.h"
#include "desktop/screen_png.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "controls/keys.h"
#include "backend/headless/script.h"

namespace {

const uint64_t POLL_US = HEADLESS_POLL_US;

// A text of script lines taken in, waiting for its turn: its lines follow
// those of the texts before it, and none comes due before the moment it was
// taken in.
struct Pending {
  ScriptSource source;
  unsigned ordinal = 0;
  uint64_t earliest_us = 0;
  bool started = false;
  uint64_t start_us = 0;       // when its first line is due, once started
  uint64_t offset_us = 0;      // how far its waits have gone
};

struct Machine {
  uint64_t now_us = 0;
  uint64_t poll_us = POLL_US;
  int64_t start_wall_ms = 0;
  bool mouse_present = true;
  int buttons = 0;
  // The script: the texts still to read, the commands of the line at hand
  // (a click has three), and when the last wait read so far ends.
  std::deque<Pending> texts;
  std::deque<ScriptCommand> at_hand;
  uint64_t script_end_us = 0;
  unsigned texts_taken = 0;
  bool end_reported = true;
  void (*on_error)(int, const char*) = nullptr;
  void (*on_end)(void) = nullptr;
  void (*on_dump)(const char*) = nullptr;
  void (*on_poll)(PollKind) = nullptr;
  void (*on_save)(const char*, const unsigned char*, size_t) = nullptr;
  bool limit_set = false;
  uint64_t limit_us = 0;
  // Until this moment nothing is due: no line, not the script's end, not
  // the time limit; a walk of the clock short of it only moves the clock
  // (the idle loops poll tens of thousands of times a virtual second).
  // Whatever changes the script or the limit sets it back to 0.
  uint64_t quiet_until = 0;
  void (*on_limit)(void) = nullptr;
  std::vector<std::string> sound_log;
  std::string console_out;
  std::string console_in;
  size_t console_pos = 0;
  bool console_stdin = false;
  unsigned failed_shots = 0;
};

Machine machine;

void check_limit(void) {
  if (machine.limit_set && machine.now_us > machine.limit_us) {
    machine.limit_set = false;
    if (machine.on_limit) machine.on_limit();
  }
}

void advance_to(uint64_t t) {
  if (t > machine.now_us) machine.now_us = t;
  check_limit();
}

void carry_out(const ScriptCommand& c) {
  switch (c.op) {
    case ScriptOp::move:
      input_mouse_at(c.x, c.y);
      break;
    case ScriptOp::buttons_set:
      machine.buttons |= c.x;
      input_buttons(machine.buttons);
      break;
    case ScriptOp::buttons_clear:
      machine.buttons &= ~c.x;
      input_buttons(machine.buttons);
      break;
    case ScriptOp::keys:
      for (size_t i = 0; i < c.keys.size(); i++) input_key_mods(c.keys[i], i < c.mods.size() ? c.mods[i] : 0);
      break;
    case ScriptOp::shot:
      if (!screen_png_write(c.file.c_str())) {
        std::fprintf(stderr, "cannot write the picture %s\n", c.file.c_str());
        machine.failed_shots++;
      }
      break;
    case ScriptOp::dump:
      if (machine.on_dump) machine.on_dump(c.file.c_str());
      break;
    case ScriptOp::close:
      input_quit_request();
      break;
    case ScriptOp::pad_button:
      input_pad_button((mouse_keys::PadButton)c.x, c.y != 0, machine.now_us);
      break;
    case ScriptOp::pad_axis:
      input_pad_axis((mouse_keys::PadAxis)c.x, c.y, machine.now_us);
      break;
    case ScriptOp::pad_plug:
      input_pad_plugged(c.x != 0);
      break;
  }
}

// A line the script cannot carry out, found as it came due (a pipe is not
// read through before the run): the script stops there.
void script_failed(int line, const std::string& why) {
  machine.quiet_until = 0;
  machine.texts.clear();
  machine.at_hand.clear();
  machine.end_reported = true;
  if (machine.on_error) machine.on_error(line, why.c_str());
}

// Reads lines until a command is at hand, or every text is read through;
// false then. Holds one line's commands at most.
bool fill(void) {
  while (machine.at_hand.empty()) {
    if (machine.texts.empty()) return false;
    Pending& p = machine.texts.front();
    if (!p.started) {
      p.started = true;
      p.start_us = machine.script_end_us > p.earliest_us ? machine.script_end_us : p.earliest_us;
      machine.script_end_us = p.start_us;
    }
    std::string line, why;
    int r = p.source.next(&line, &why);
    if (r == 0) {
      machine.texts.pop_front();
      continue;
    }
    std::vector<ScriptCommand> cmds;
    if (r > 0) why = script_parse_line(line, &p.offset_us, &cmds);
    if (!why.empty()) {
      script_failed(p.source.line_number(), why);
      return false;
    }
    machine.script_end_us = p.start_us + p.offset_us;
    for (ScriptCommand& c : cmds) {
      c.due_us += p.start_us;
      c.line = p.source.line_number();
      c.source = p.ordinal;
      machine.at_hand.push_back(std::move(c));
    }
  }
  return true;
}

// Counts the fresh machines: a hook (a dump, the script's end, the time
// limit) may start one, and the old machine's walk must not go on in it.
unsigned starts = 0;

// Moves the clock to t through every line due by then, each carried out
// with the clock at its own time, in the order of the script; the script's
// end comes after the last line due with it.
void run_until(uint64_t t) {
  if (t < machine.quiet_until) {
    if (t > machine.now_us) machine.now_us = t;
    return;
  }
  const unsigned started = starts;
  for (;;) {
    if (fill() && machine.at_hand.front().due_us <= t) {
      advance_to(machine.at_hand.front().due_us);
      if (starts != started) return;
      // The time limit's hook, called on the way, may have dropped the
      // script or added to it: what is due is looked at again.
      if (!fill() || machine.at_hand.front().due_us > machine.now_us) continue;
      // Taken off first: a hook may start a fresh machine.
      ScriptCommand c = std::move(machine.at_hand.front());
      machine.at_hand.pop_front();
      carry_out(c);
      if (starts != started) return;
    } else if (!machine.end_reported && machine.at_hand.empty() && machine.texts.empty() &&
               machine.script_end_us <= t) {
      advance_to(machine.script_end_us);
      if (starts != started) return;
      if (machine.end_reported || fill() || machine.script_end_us > machine.now_us) continue;
      machine.end_reported = true;
      if (machine.on_end) machine.on_end();
      if (starts != started) return;
    } else {
      break;
    }
  }
  advance_to(t);
  // What comes next, from the state as the walk (and any hook on it) left
  // it: the first line at hand; with none, and nothing left to read, the
  // script's end until it is reported; and the moment past the limit.
  uint64_t q = UINT64_MAX;
  if (!machine.at_hand.empty()) q = machine.at_hand.front().due_us;
  else if (!machine.texts.empty()) q = 0;
  else if (!machine.end_reported) q = machine.script_end_us;
  if (machine.limit_set && machine.limit_us < q) q = machine.limit_us + 1;
  machine.quiet_until = q;
}

// Where the speaker's events go (kept across starts of the machine).
bool sound_kept = true;
FILE* sound_file = nullptr;
bool sound_file_failed = false;

struct Headless : Backend {
  bool open_screen(const char**) override { return true; }
  void close_screen() override {}
  uint64_t now_us() override { return machine.now_us; }
  void wait_until_us(uint64_t t) override { run_until(t); }
  void poll(PollKind kind) override {
    const uint64_t t = machine.now_us + machine.poll_us;
    if (t < machine.quiet_until) {
      machine.now_us = t;
      if (machine.on_poll) machine.on_poll(kind);
      return;
    }
    poll_due(kind);
  }
  [[gnu::noinline]] void poll_due(PollKind kind) {
    const unsigned started = starts;
    run_until(machine.now_us + machine.poll_us);
    if (starts == started && machine.on_poll) machine.on_poll(kind);
  }
  int64_t wall_ms() override { return machine.start_wall_ms + (int64_t)(machine.now_us / 1000); }
  void speaker(int hz) override {
    if (!sound_kept && !sound_file) return;
    std::string t = std::to_string(machine.now_us / 1000);
    std::string line = hz > 0 ? t + " sound " + std::to_string(hz) : t + " nosound";
    if (sound_file && std::fprintf(sound_file, "%s\n", line.c_str()) < 0) sound_file_failed = true;
    if (sound_kept) machine.sound_log.push_back(std::move(line));
  }
  bool has_mouse() override { return machine.mouse_present; }
  int console_getch() override {
    if (machine.console_stdin) return posix_console_key();
    if (machine.console_pos < machine.console_in.size())
      return (unsigned char)machine.console_in[machine.console_pos++];
    return -1;
  }
  void console_text(const char* s) override { machine.console_out += s; }
  // The update goes to disk as on any machine; the save hook sees the
  // bytes it made, once it has been done.
  int update_file(const char* name, size_t n, file_update_fn fn, void* ctx) override {
    if (!machine.on_save) return Backend::update_file(name, n, fn, ctx);
    Update u{fn, ctx, n, {}};
    int r = Backend::update_file(name, n, record_update, &u);
    if (r == 0) machine.on_save(name, u.made.data(), u.made.size());
    return r;
  }

 private:
  struct Update {
    file_update_fn fn;
    void* ctx;
    size_t size;
    std::vector<unsigned char> made;
  };
  static void record_update(void* ctx, const unsigned char* current, size_t got, unsigned char* out) {
    Update* u = static_cast<Update*>(ctx);
    u->fn(u->ctx, current, got, out);
    u->made.assign(out, out + u->size);
  }
};

Headless headless;

bool parse_start(const char* s, int64_t* wall_ms) {
  int y, mo, d, h, mi, se, used = -1;
  if (std::sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &used) != 6 ||
      used < 0 || s[used] != '\0')
    return false;
  static const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0)
    return false;
  *wall_ms = (days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se) * 1000;
  return true;
}

// Reads a source through, checking every line; 0, or the number of the
// first line it cannot carry out (*why says why).
int check_through(ScriptSource* source, std::string* why) {
  uint64_t offset = 0;
  std::string line;
  std::vector<ScriptCommand> cmds;
  for (;;) {
    int r = source->next(&line, why);
    if (r == 0) return 0;
    cmds.clear();
    if (r > 0) *why = script_parse_line(line, &offset, &cmds);
    if (!why->empty()) return source->line_number();
  }
}

void take_in(ScriptSource source) {
  Pending p{std::move(source)};
  p.ordinal = ++machine.texts_taken;
  p.earliest_us = machine.now_us;
  machine.quiet_until = 0;
  machine.texts.push_back(std::move(p));
  machine.end_reported = false;
}

}  // namespace

bool headless_start(const char* start) {
  int64_t wall;
  if (!parse_start(start ? start : "1995-03-07 12:00:00", &wall)) return false;
  machine = Machine();
  starts++;
  machine.start_wall_ms = wall;
  input_reset();
  gfx_reset();
  platform_use(&headless);
  return true;
}

void headless_set_mouse_present(bool present) { machine.mouse_present = present; }
void headless_poll_cost(uint64_t us) { machine.poll_us = us; }

int headless_script(const std::string& text, std::string* err) {
  ScriptSource check(text);
  std::string why;
  if (int bad = check_through(&check, &why)) {
    if (err) *err = "line " + std::to_string(bad) + ": " + why;
    return bad;
  }
  take_in(ScriptSource(text));
  return 0;
}

int headless_script_file(const char* path, std::string* err) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (err) *err = std::string("cannot read it: ") + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    if (err) *err = "it is a folder, not a script";
    return -1;
  }
  ScriptSource source(f);
  // A file is read through once before it is taken in, so that a bad line
  // is refused before anything runs; a pipe can be read only once, and its
  // lines are checked as they come.
  if (source.mark()) {
    std::string why;
    if (int bad = check_through(&source, &why)) {
      if (err) *err = "line " + std::to_string(bad) + ": " + why;
      return bad;
    }
    if (!source.back_to_mark()) {
      if (err) *err = std::string("cannot read it again: ") + std::strerror(errno);
      return -1;
    }
  }
  take_in(std::move(source));
  return 0;
}

void headless_on_script_error(void (*fn)(int line, const char* why)) { machine.on_error = fn; }

bool headless_script_done(void) { return !fill() && machine.now_us >= machine.script_end_us; }

unsigned headless_script_left(int* first_line) {
  unsigned left = 0, last_source = 0;
  int last_line = 0;
  // A line's commands lie side by side (a click's up may still wait when
  // its move and down are done): the line counts once, as not carried out.
  auto count = [&](unsigned source, int line) {
    if (left > 0 && source == last_source && line == last_line) return;
    if (left == 0 && first_line) *first_line = line;
    left++;
    last_source = source;
    last_line = line;
  };
  for (const ScriptCommand& c : machine.at_hand) count(c.source, c.line);
  // The texts still to read are read through and put back where they
  // stood; a pipe cannot be put back, and is read to its end.
  for (Pending& p : machine.texts) {
    bool marked = p.source.mark();
    uint64_t offset = p.offset_us;
    std::string line, why;
    std::vector<ScriptCommand> cmds;
    while (p.source.next(&line, &why) > 0) {
      cmds.clear();
      if (script_parse_line(line, &offset, &cmds).empty() && !cmds.empty())
        count(p.ordinal, p.source.line_number());
    }
    if (marked) p.source.back_to_mark();
  }
  return left;
}

void headless_on_script_end(void (*fn)(void)) { machine.on_end = fn; }
void headless_on_dump(void (*fn)(const char* path)) { machine.on_dump = fn; }
void headless_on_poll(void (*fn)(PollKind kind)) { machine.on_poll = fn; }
void headless_on_save(void (*fn)(const char*, const unsigned char*, size_t)) { machine.on_save = fn; }

void headless_script_drop(void) {
  machine.quiet_until = 0;
  machine.texts.clear();
  machine.at_hand.clear();
  machine.script_end_us = machine.now_us;
  machine.end_reported = true;
}

void headless_time_limit(uint64_t limit_ms, void (*fn)(void)) {
  machine.quiet_until = 0;
  machine.limit_set = fn != nullptr;
  machine.limit_us = limit_ms * 1000;
  machine.on_limit = fn;
}

uint64_t headless_now_ms(void) { return machine.now_us / 1000; }

const std::vector<std::string>& headless_sound_log(void) { return machine.sound_log; }
void headless_clear_sound_log(void) { machine.sound_log.clear(); }
void headless_sound_to(bool keep, FILE* file) {
  sound_kept = keep;
  if (!keep) machine.sound_log.clear();
  sound_file = file;
  sound_file_failed = false;
}
bool headless_sound_file_failed(void) { return sound_file_failed; }

unsigned headless_failed_shots(void) { return machine.failed_shots; }

const std::string& headless_console(void) { return machine.console_out; }

void headless_console_input(const std::string& keys) {
  machine.console_in = keys;
  machine.console_pos = 0;
}

void headless_console_from_stdin(bool on) { machine.console_stdin = on; }
