// SPDX-License-Identifier: MIT
// The script's lines: their words, their numbers, their keys, and the texts
// and files they are read from. A line that cannot be carried out as it
// stands is refused with the reason, never half carried out or guessed at.
#include "backend/headless/script.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "controls/keys.h"
#include "controls/pad_mouse.h"

namespace {

// Turns script text into commands with due times. ScriptSource hands out one line at a time, from
// a string or an open file, and script_parse_line splits that line into words, chooses by the
// first one and appends the commands. The caller keeps the running offset between calls, so the
// lines of a text must be parsed in their order; wait and click move it forward. A source can be
// marked and wound back, which lets a caller check a whole text before taking it in. Both report a
// refusal through a reason string, and reading is expected to stop there.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Where the line's comment starts: a '#' that begins a word. npos if none.
size_t comment_start(const std::string& line) {
  // A '#' inside a word belongs to it: "shot a#b.png" keeps its whole name, while "shot a.png #b"
  // ends after the name.
  for (size_t i = 0; i < line.size(); i++)
    if (line[i] == '#' && (i == 0 || blank(line[i - 1]))) return i;
  return std::string::npos;
}

// The words of a line up to its comment.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  // With no comment, comment_start gives npos, the largest size_t, so min falls back to the line's
  // length.
  size_t end = std::min(comment_start(line), line.size()), i = 0;
  while (i < end) {
    while (i < end && blank(line[i])) i++;
    if (i >= end) break;
    size_t j = i;
    while (j < end && !blank(line[j])) j++;
    w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// A whole number written in decimal digits, a '-' before them at most, in
// lo..hi. Nothing else: no '+', no blanks, no hexadecimal, no fraction.
bool parse_int(const std::string& s, long lo, long hi, int* out) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  // Catches only the empty string, which keeps s[0] below valid; a lone "-" starts at index 0 and
  // fails the digit test.
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 1000000000000LL) return false;   // far out of every range; no overflow
  }
  if (s[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  *out = (int)v;
  return true;
}

// The text of a type line: after the command word and one blank, up to the
// comment, without the blanks at its end.
std::string type_text(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && blank(line[i])) i++;
  while (i < line.size() && !blank(line[i])) i++;
  // Skips exactly one blank, so further blanks are typed: "type  hi" with two blanks gives " hi".
  if (i < line.size()) i++;
  size_t end = std::min(comment_start(line), line.size());
  // The lengths are unsigned: an end before i would wrap in the subtraction below.
  if (end < i) end = i;
  while (end > i && blank(line[end - 1])) end--;
  return line.substr(i, end - i);
}

// A code point back in UTF-8, to name it as the script wrote it.
std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += (char)cp;
  } else if (cp < 0x800) {
    // The shift binds tighter than the '|'. U+00E9 gives 0xC0 | 3 = 0xC3 here, then 0x80 | 0x29 =
    // 0xA9.
    s += (char)(0xC0 | cp >> 6);
    s += (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += (char)(0xE0 | cp >> 12);
    s += (char)(0x80 | (cp >> 6 & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  } else {
    s += (char)(0xF0 | cp >> 18);
    s += (char)(0x80 | (cp >> 12 & 0x3F));
    s += (char)(0x80 | (cp >> 6 & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string hex_of(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", (unsigned)cp);
  return buf;
}

}  // namespace

// Returns an empty string when the line is good, including blank and comment lines, which add
// nothing. Due times count from the start of the text; fill adds the moment the text started. Use
// out only on an empty result: a key line may have added commands before a later word is refused.
std::string script_parse_line(const std::string& line, uint64_t* offset_us,
                              std::vector<ScriptCommand>* out) {
  // File and button names are later passed on as C strings, which would end early at a NUL.
  if (std::memchr(line.data(), '\0', line.size())) return "the line holds a NUL byte";
  std::vector<std::string> w = words(line);
  if (w.empty()) return "";
  const std::string& op = w[0];
  auto add = [&](ScriptCommand c) {
    c.due_us = *offset_us;
    out->push_back(c);
  };
  auto later = [&](uint64_t us) -> bool {
    // Refuses without moving the offset; landing exactly on the maximum is allowed.
    if (*offset_us + us > SCRIPT_MAX_MS * 1000) return false;
    *offset_us += us;
    return true;
  };
  if (op == "wait") {
    int ms;
    if (w.size() != 2 || !parse_int(w[1], 0, 100000000, &ms))
      return "wait takes one count of milliseconds, 0 to 100000000";
    // Widened before multiplying: 100000000 ms is 100000000000 us, more than 32 bits hold.
    if (!later((uint64_t)ms * 1000))
      return "the script would run past " + std::to_string(SCRIPT_MAX_MS) + " ms";
    return "";
  }
  if (op == "move" || op == "click") {
    ScriptCommand c;
    c.op = ScriptOp::move;
    if (w.size() != 3 || !parse_int(w[1], -32768, 32767, &c.x) || !parse_int(w[2], -32768, 32767, &c.y))
      return op + " takes the two coordinates X Y, each -32768 to 32767";
    // Checked before anything is added, so a refused click leaves no lone move or press, and the
    // later() call below cannot fail. A click at offset 2000000 moves and presses then, releases
    // at 2050000, and the next line is due at 2050000 too.
    if (op == "click" && *offset_us + 50 * 1000 > SCRIPT_MAX_MS * 1000)
      return "the script would run past " + std::to_string(SCRIPT_MAX_MS) + " ms";
    add(c);
    if (op == "click") {
      ScriptCommand d;
      d.op = ScriptOp::buttons_set;
      d.x = 1;
      add(d);
      later(50 * 1000);
      d.op = ScriptOp::buttons_clear;
      add(d);
    }
    return "";
  }
  // The bits are a mask that carry_out sets or clears in the machine's buttons, so "rdown" leaves
  // a held first button held.
  static const struct { const char* name; ScriptOp op; int bits; } simple[] = {
      {"down", ScriptOp::buttons_set, 1}, {"up", ScriptOp::buttons_clear, 1},
      {"rdown", ScriptOp::buttons_set, 2}, {"rup", ScriptOp::buttons_clear, 2},
      {"close", ScriptOp::close, 0},
  };
  for (const auto& b : simple)
    if (op == b.name) {
      if (w.size() != 1) return op + " takes nothing after it";
      ScriptCommand c;
      c.op = b.op;
      c.x = b.bits;
      add(c);
      return "";
    }
  if (op == "key") {
    if (w.size() < 2) return "key needs at least one key";
    ScriptCommand c;
    c.op = ScriptOp::keys;
    // Plain keys gather in c until a controller word or the end of the line sends them off as one
    // command.
    for (size_t i = 1; i < w.size(); i++) {
      uint16_t k;
      unsigned held = 0;
      std::vector<uint32_t> cps;
      if (w[i].compare(0, 4, "pad-") == 0) {
        // A controller's buttons pressed and let go, in their place among
        // the keys: "pad-a", or "pad-dpdown+dpright" for buttons held
        // together, let go the other way round.
        std::vector<int> held_buttons;
        size_t from = 4;
        for (;;) {
          size_t plus = w[i].find('+', from);
          // For "pad-dpdown+dpright" the first pass takes "dpdown" from 4 up to the '+' at 10, the
          // second takes the rest from 11.
          std::string name = w[i].substr(from, plus == std::string::npos ? std::string::npos : plus - from);
          mouse_keys::PadButton b;
          if (!mouse_keys::pad_button_of_name(name.c_str(), &b) || held_buttons.size() >= 15)
            return "unknown controller button '" + name + "' in '" + w[i] + "'";
          held_buttons.push_back((int)b);
          if (plus == std::string::npos) break;
          from = plus + 1;
        }
        // The keys gathered so far go out first. "key a pad-a b" becomes keys a, press, release,
        // keys b, all due at the same moment, so only their order in the list keeps them apart.
        if (!c.keys.empty()) add(c);
        c.keys.clear();
        c.mods.clear();
        ScriptCommand p;
        p.op = ScriptOp::pad_button;
        p.y = 1;
        for (int b : held_buttons) {
          p.x = b;
          add(p);
        }
        p.y = 0;
        // The test comes before the decrement, so two buttons are released as index 1, then 0, and
        // the unsigned n is never used after wrapping.
        for (size_t n = held_buttons.size(); n-- > 0;) {
          p.x = held_buttons[n];
          add(p);
        }
        continue;
      }
      // Key names are tried first; only a word that is no name may stand for a single character.
      if (key_of_name(w[i], &k, &held)) {
        c.keys.push_back(k);
        c.mods.push_back(held);
      } else if (key_utf8_decode(w[i], &cps) && cps.size() == 1) {
        int ch = key_cp437_from_unicode(cps[0]);
        if (ch < 0) return "the key '" + w[i] + "' has no code page 437 character";
        c.keys.push_back(key_of_char((uint8_t)ch));
        c.mods.push_back(0);
      } else {
        return "unknown key '" + w[i] + "'";
      }
    }
    if (!c.keys.empty()) add(c);
    return "";
  }
  if (op == "pad") {
    // pad down BUTTON, pad up BUTTON, pad axis AXIS VALUE, pad plug, pad unplug
    ScriptCommand c;
    mouse_keys::PadButton b;
    mouse_keys::PadAxis a;
    if (w.size() == 2 && (w[1] == "plug" || w[1] == "unplug")) {
      c.op = ScriptOp::pad_plug;
      c.x = w[1] == "plug";
    } else if (w.size() == 3 && (w[1] == "down" || w[1] == "up")) {
      if (!mouse_keys::pad_button_of_name(w[2].c_str(), &b)) return "unknown controller button '" + w[2] + "'";
      c.op = ScriptOp::pad_button;
      c.x = (int)b;
      c.y = w[1] == "down";
    } else if (w.size() == 4 && w[1] == "axis") {
      if (!mouse_keys::pad_axis_of_name(w[2].c_str(), &a)) return "unknown controller axis '" + w[2] + "'";
      if (!parse_int(w[3], -32768, 32767, &c.y)) return "pad axis takes a value from -32768 to 32767";
      c.op = ScriptOp::pad_axis;
      c.x = (int)a;
    } else {
      return "pad takes plug, unplug, down BUTTON, up BUTTON or axis AXIS VALUE";
    }
    add(c);
    return "";
  }
  if (op == "type") {
    // Taken from the raw line, not from the words, so that blanks inside the text survive.
    std::string text = type_text(line);
    if (text.empty()) return "type needs the text to type";
    std::vector<uint32_t> cps;
    if (!key_utf8_decode(text, &cps)) return "type: the text is not UTF-8";
    ScriptCommand c;
    c.op = ScriptOp::keys;
    for (uint32_t cp : cps) {
      int ch = key_cp437_from_unicode(cp);
      if (ch >= 0) {
        // No mods are stored here; carry_out takes 0 for a key beyond the end of mods.
        c.keys.push_back(key_of_char((uint8_t)ch));
      } else if (cp < 0x20 || cp == 0x7F) {
        return "type: the control character " + hex_of(cp) + " is no character to type (key names keys)";
      } else {
        return "type: '" + utf8_of(cp) + "' has no code page 437 character";
      }
    }
    add(c);
    return "";
  }
  if (op == "shot" || op == "dump") {
    if (w.size() != 2) return op + " takes one file name";
    ScriptCommand c;
    c.op = op == "shot" ? ScriptOp::shot : ScriptOp::dump;
    c.file = w[1];
    add(c);
    return "";
  }
  return "unknown command '" + op + "'";
}

ScriptSource::ScriptSource(std::string text) : text_(std::move(text)) {}
// Takes over the open file: the destructor closes it, so the caller must not.
ScriptSource::ScriptSource(FILE* file) : file_(file) {}

// The assignment closes any file already held, so this relies on file_ starting out null.
ScriptSource::ScriptSource(ScriptSource&& o) noexcept { *this = std::move(o); }

ScriptSource& ScriptSource::operator=(ScriptSource&& o) noexcept {
  if (this != &o) {
    if (file_) std::fclose(file_);
    text_ = std::move(o.text_);
    pos_ = o.pos_;
    mark_pos_ = o.mark_pos_;
    file_ = o.file_;
    // Leaves one owner, or both destructors would close the same file.
    o.file_ = nullptr;
    mark_offset_ = o.mark_offset_;
    line_ = o.line_;
    mark_line_ = o.mark_line_;
  }
  return *this;
}

ScriptSource::~ScriptSource() {
  if (file_) std::fclose(file_);
}

// Returns 1 with a line, 0 at the end, or -1 with the reason in why, which is otherwise left
// untouched.
int ScriptSource::next(std::string* line, std::string* why) {
  line->clear();
  if (!file_) {
    // A newline at the very end opens no further line: "a\n" is one line, "a\n\n" is two.
    if (pos_ >= text_.size()) return 0;
    size_t nl = text_.find('\n', pos_);
    if (nl == std::string::npos) nl = text_.size();
    line_++;
    if (nl - pos_ > SCRIPT_LINE_MAX) {
      pos_ = nl + 1;
      *why = "the line is longer than " + std::to_string(SCRIPT_LINE_MAX) + " bytes";
      return -1;
    }
    line->assign(text_, pos_, nl - pos_);
    pos_ = nl + 1;
  } else {
    int c = getc(file_);
    // Tested before line_ is raised, so the end of the file does not count as a line.
    if (c == EOF) {
      if (std::ferror(file_)) {
        *why = "the script cannot be read past line " + std::to_string(line_);
        return -1;
      }
      return 0;
    }
    line_++;
    for (; c != EOF && c != '\n'; c = getc(file_)) {
      // Like the string branch, this accepts exactly SCRIPT_LINE_MAX bytes, a '\r' included, and
      // refuses one more.
      if (line->size() == SCRIPT_LINE_MAX) {
        *why = "the line is longer than " + std::to_string(SCRIPT_LINE_MAX) + " bytes";
        return -1;
      }
      line->push_back((char)c);
    }
    // line_ already counts the broken line, hence the minus one in the message. A last line
    // without a newline also meets EOF, but with no error, and is returned.
    if (c == EOF && std::ferror(file_)) {
      *why = "the script cannot be read past line " + std::to_string(line_ - 1);
      return -1;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return 1;
}

// False means the source has no position to return to, as with a pipe; headless_script_file then
// skips its checking pass.
bool ScriptSource::mark() {
  mark_line_ = line_;
  if (!file_) {
    mark_pos_ = pos_;
    return true;
  }
  mark_offset_ = ftello(file_);
  return mark_offset_ >= 0;
}

bool ScriptSource::back_to_mark() {
  if (!file_) {
    pos_ = mark_pos_;
  } else {
    if (mark_offset_ < 0 || fseeko(file_, (off_t)mark_offset_, SEEK_SET) != 0) return false;
    // A seek clears the end-of-file flag but not the error flag, which would make next() take the
    // file's true end for a read failure.
    std::clearerr(file_);
  }
  // Restored with the position, so a second reading gives each line the same number as the first.
  line_ = mark_line_;
  return true;
}
