// SPDX-License-Identifier: MIT
// The headless machine's script: lines of the mibo-script format turned
// into commands, and the texts and files they come from, read one line at
// a time as the clock reaches them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class ScriptOp { move, buttons_set, buttons_clear, keys, shot, dump, close, pad_button, pad_axis, pad_plug };

struct ScriptCommand {
  ScriptOp op = ScriptOp::move;
  int x = 0, y = 0;            // move; buttons_* use x as the bits; pad_button: x the
                               // button (pad_mouse.h), y 1 down or 0 up; pad_axis: x the
                               // axis, y its value; pad_plug: x 1 in or 0 out
  std::string file;            // shot, dump
  std::vector<uint16_t> keys;  // keys
  std::vector<unsigned> mods;  // keys: the modifiers named with each (keys.h), 0 for none
  uint64_t due_us = 0;         // its time from the start of its text
  int line = 0;                // its line in its text, from 1
  unsigned source = 0;         // which text it came in
};

// The longest line a script may have, and the furthest time one text may
// reach: past them a line is refused, so no count can run over.
const size_t SCRIPT_LINE_MAX = 4096;
const uint64_t SCRIPT_MAX_MS = 1000000000;   // about eleven and a half days

// Turns one line into its commands, due at *offset_us; a wait moves
// *offset_us on. Returns "" or why the line cannot be carried out.
std::string script_parse_line(const std::string& line, uint64_t* offset_us,
                              std::vector<ScriptCommand>* out);

// Where a script's lines come from: a text held whole, or a file read as
// its lines are needed (the file is closed when the source goes).
class ScriptSource {
 public:
  explicit ScriptSource(std::string text);
  explicit ScriptSource(FILE* file);
  ScriptSource(ScriptSource&& o) noexcept;
  ScriptSource& operator=(ScriptSource&& o) noexcept;
  ScriptSource(const ScriptSource&) = delete;
  ScriptSource& operator=(const ScriptSource&) = delete;
  ~ScriptSource();

  // The next line, without its end of line: 1; 0 at the end; -1 when it
  // cannot be read (a NUL byte, too long, a read error: *why says so).
  int next(std::string* line, std::string* why);
  int line_number() const { return line_; }   // of the last line read
  // Marks where it stands, and goes back there; false when it cannot
  // (a pipe), and then the lines read since are gone.
  bool mark();
  bool back_to_mark();

 private:
  std::string text_;
  size_t pos_ = 0, mark_pos_ = 0;
  FILE* file_ = nullptr;
  long long mark_offset_ = -1;
  int line_ = 0, mark_line_ = 0;
};
