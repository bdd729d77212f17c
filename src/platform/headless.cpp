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
#include "platform/headless.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/console_posix.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/keys.h"

namespace {

// One polling call costs this much virtual time: the main loop's pass of
// eight mouse reads, a key check and a time read comes to one millisecond.
const uint64_t POLL_US = 100;

enum class Op { move, buttons_set, buttons_clear, keys, shot, dump };

struct Command {
  Op op;
  int x = 0, y = 0;            // move; buttons_* use x as the bits
  std::string file;            // shot, dump
  std::vector<uint16_t> keys;  // keys
  uint64_t due_us = 0;         // offset from the script's base until parsed in
  int line = 0;                // its line in the text it came in, from 1
  unsigned source = 0;         // its line among all the texts taken in
};

struct Machine {
  uint64_t now_us = 0;
  uint64_t poll_us = POLL_US;
  int64_t start_wall_ms = 0;
  bool mouse_present = true;
  int buttons = 0;
  std::vector<Command> script;
  size_t next_line = 0;
  uint64_t script_end_us = 0;
  unsigned lines_taken = 0;    // lines of all the texts taken in so far
  bool end_reported = true;
  void (*on_end)(void) = nullptr;
  void (*on_dump)(const char*) = nullptr;
  bool limit_set = false;
  uint64_t limit_us = 0;
  void (*on_limit)(void) = nullptr;
  std::vector<std::string> sound_log;
  std::string console_out;
  std::string console_in;
  size_t console_pos = 0;
  bool console_stdin = false;
  unsigned failed_shots = 0;
};

Machine m;

void check_limit(void) {
  if (m.limit_set && m.now_us > m.limit_us) {
    m.limit_set = false;
    if (m.on_limit) m.on_limit();
  }
}

void advance_to(uint64_t t) {
  if (t > m.now_us) m.now_us = t;
  check_limit();
}

void carry_out(const Command& c) {
  switch (c.op) {
    case Op::move:
      input_mouse_at(c.x, c.y);
      break;
    case Op::buttons_set:
      m.buttons |= c.x;
      input_buttons(m.buttons);
      break;
    case Op::buttons_clear:
      m.buttons &= ~c.x;
      input_buttons(m.buttons);
      break;
    case Op::keys:
      for (uint16_t k : c.keys) input_key(k);
      break;
    case Op::shot:
      if (!headless_write_png(c.file.c_str())) {
        std::fprintf(stderr, "cannot write the picture %s\n", c.file.c_str());
        m.failed_shots++;
      }
      break;
    case Op::dump:
      if (m.on_dump) m.on_dump(c.file.c_str());
      break;
  }
}

// Counts the fresh machines: a hook (a dump, the script's end, the time
// limit) may start one, and the old machine's walk must not go on in it.
unsigned starts = 0;

// Moves the clock to t through every line due by then, each carried out
// with the clock at its own time, in the order of the script; the script's
// end comes after the last line due with it.
void run_until(uint64_t t) {
  const unsigned machine = starts;
  for (;;) {
    if (m.next_line < m.script.size() && m.script[m.next_line].due_us <= t) {
      advance_to(m.script[m.next_line].due_us);
      if (starts != machine) return;
      // The index moves first: a hook may start a fresh machine.
      Command c = m.script[m.next_line++];
      carry_out(c);
      if (starts != machine) return;
    } else if (!m.end_reported && m.next_line == m.script.size() && m.script_end_us <= t) {
      advance_to(m.script_end_us);
      if (starts != machine) return;
      m.end_reported = true;
      if (m.on_end) m.on_end();
      if (starts != machine) return;
    } else {
      break;
    }
  }
  advance_to(t);
}

struct Headless : Backend {
  bool open_screen(const char**) override { return true; }
  void close_screen() override {}
  uint64_t now_us() override { return m.now_us; }
  void wait_until_us(uint64_t t) override { run_until(t); }
  void poll(PollKind) override { run_until(m.now_us + m.poll_us); }
  int64_t wall_ms() override { return m.start_wall_ms + (int64_t)(m.now_us / 1000); }
  void speaker(int hz) override {
    std::string t = std::to_string(m.now_us / 1000);
    m.sound_log.push_back(hz > 0 ? t + " sound " + std::to_string(hz) : t + " nosound");
  }
  bool has_mouse() override { return m.mouse_present; }
  int console_getch() override {
    if (m.console_stdin) return posix_console_key();
    if (m.console_pos < m.console_in.size()) return (unsigned char)m.console_in[m.console_pos++];
    return -1;
  }
  void console_text(const char* s) override { m.console_out += s; }
};

Headless headless;

int64_t days_from_civil(int y, int mo, int d) {
  y -= mo <= 2 ? 1 : 0;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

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

// The words of a line up to a comment: a word beginning with '#'.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
    if (i >= line.size() || line[i] == '#') break;
    size_t j = i;
    while (j < line.size() && !std::isspace((unsigned char)line[j])) j++;
    w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

bool parse_int(const std::string& s, long lo, long hi, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  *out = (int)v;
  return true;
}

// The rest of the line after the command word and one blank, as it stands.
std::string rest_after_word(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
  while (i < line.size() && !std::isspace((unsigned char)line[i])) i++;
  if (i < line.size()) i++;
  return line.substr(i);
}

// Parses one line into commands; "" or the reason it cannot be read.
std::string parse_line(const std::string& line, int number, uint64_t* offset_us,
                       std::vector<Command>* out) {
  std::vector<std::string> w = words(line);
  if (w.empty()) return "";
  const std::string& op = w[0];
  auto add = [&](Command c) {
    c.due_us = *offset_us;
    c.line = number;
    out->push_back(c);
  };
  if (op == "wait") {
    int ms;
    if (w.size() != 2 || !parse_int(w[1], 0, 100000000, &ms)) return "wait takes one count of milliseconds";
    *offset_us += (uint64_t)ms * 1000;
    return "";
  }
  if (op == "move" || op == "click") {
    Command c;
    c.op = Op::move;
    if (w.size() != 3 || !parse_int(w[1], -32768, 32767, &c.x) || !parse_int(w[2], -32768, 32767, &c.y))
      return op + " takes the two coordinates X Y";
    add(c);
    if (op == "click") {
      Command d;
      d.op = Op::buttons_set;
      d.x = 1;
      add(d);
      *offset_us += 50 * 1000;
      d.op = Op::buttons_clear;
      add(d);
    }
    return "";
  }
  static const struct { const char* name; Op op; int bits; } buttons[] = {
      {"down", Op::buttons_set, 1}, {"up", Op::buttons_clear, 1},
      {"rdown", Op::buttons_set, 2}, {"rup", Op::buttons_clear, 2},
  };
  for (const auto& b : buttons)
    if (op == b.name) {
      if (w.size() != 1) return op + " takes nothing after it";
      Command c;
      c.op = b.op;
      c.x = b.bits;
      add(c);
      return "";
    }
  if (op == "key") {
    if (w.size() < 2) return "key needs at least one key";
    Command c;
    c.op = Op::keys;
    for (size_t i = 1; i < w.size(); i++) {
      uint16_t k;
      std::vector<uint32_t> cps;
      if (key_of_name(w[i], &k)) {
        c.keys.push_back(k);
      } else if (utf8_decode(w[i], &cps) && cps.size() == 1) {
        int ch = cp437_from_unicode(cps[0]);
        if (ch < 0) return "the key '" + w[i] + "' has no code page 437 character";
        c.keys.push_back(key_of_char((uint8_t)ch));
      } else {
        return "unknown key '" + w[i] + "'";
      }
    }
    add(c);
    return "";
  }
  if (op == "type") {
    std::string text = rest_after_word(line);
    if (text.empty()) return "type needs the text to type";
    std::vector<uint32_t> cps;
    if (!utf8_decode(text, &cps)) return "type: the text is not UTF-8";
    Command c;
    c.op = Op::keys;
    for (uint32_t cp : cps) {
      int ch = cp437_from_unicode(cp);
      if (ch >= 0) c.keys.push_back(key_of_char((uint8_t)ch));
    }
    add(c);
    return "";
  }
  if (op == "shot" || op == "dump") {
    if (w.size() != 2) return op + " takes one file name";
    Command c;
    c.op = op == "shot" ? Op::shot : Op::dump;
    c.file = w[1];
    add(c);
    return "";
  }
  return "unknown command '" + op + "'";
}

}  // namespace

bool headless_start(const char* start) {
  int64_t wall;
  if (!parse_start(start ? start : "1995-03-07 12:00:00", &wall)) return false;
  m = Machine();
  starts++;
  m.start_wall_ms = wall;
  input_reset();
  gfx_reset();
  platform_use(&headless);
  return true;
}

void headless_set_mouse_present(bool present) { m.mouse_present = present; }
void headless_poll_cost(uint64_t us) { m.poll_us = us; }

int headless_script(const std::string& text, std::string* err) {
  std::vector<Command> parsed;
  uint64_t offset = 0;
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    number++;
    std::string why = parse_line(line, number, &offset, &parsed);
    if (!why.empty()) {
      if (err) *err = "line " + std::to_string(number) + ": " + why;
      return number;
    }
    pos = nl + 1;
  }
  // New lines follow the old ones: they start when the last wait ends.
  uint64_t base = m.script_end_us > m.now_us ? m.script_end_us : m.now_us;
  for (Command& c : parsed) {
    c.due_us += base;
    c.source = m.lines_taken + (unsigned)c.line;
    m.script.push_back(c);
  }
  m.lines_taken += (unsigned)number;
  m.script_end_us = base + offset;
  m.end_reported = false;
  return 0;
}

bool headless_script_done(void) {
  return m.next_line == m.script.size() && m.now_us >= m.script_end_us;
}

unsigned headless_script_left(int* first_line) {
  unsigned left = 0, last = 0;
  // A line's commands lie side by side (a click's up may still wait when
  // its move and down are done): the line counts once, as not carried out.
  for (size_t k = m.next_line; k < m.script.size(); k++) {
    const Command& c = m.script[k];
    if (left == 0 && first_line) *first_line = c.line;
    if (left == 0 || c.source != last) left++;
    last = c.source;
  }
  return left;
}

void headless_on_script_end(void (*fn)(void)) { m.on_end = fn; }
void headless_on_dump(void (*fn)(const char* path)) { m.on_dump = fn; }

void headless_time_limit(uint64_t limit_ms, void (*fn)(void)) {
  m.limit_set = fn != nullptr;
  m.limit_us = limit_ms * 1000;
  m.on_limit = fn;
}

uint64_t headless_now_ms(void) { return m.now_us / 1000; }

const std::vector<std::string>& headless_sound_log(void) { return m.sound_log; }
void headless_clear_sound_log(void) { m.sound_log.clear(); }

bool headless_write_png(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  static png_byte row[SCREEN_W];
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; i++) {
    palette[i].red = (png_byte)(gfx_palette[i] >> 16);
    palette[i].green = (png_byte)(gfx_palette[i] >> 8);
    palette[i].blue = (png_byte)gfx_palette[i];
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  const uint8_t* fb = gfx_framebuffer();
  for (int y = 0; y < SCREEN_H; y++) {
    for (int x = 0; x < SCREEN_W; x++) row[x] = (png_byte)(fb[y * SCREEN_W + x] & 15);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

unsigned headless_failed_shots(void) { return m.failed_shots; }

const std::string& headless_console(void) { return m.console_out; }

void headless_console_input(const std::string& keys) {
  m.console_in = keys;
  m.console_pos = 0;
}

void headless_console_from_stdin(bool on) { m.console_stdin = on; }
