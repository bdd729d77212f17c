// SPDX-License-Identifier: MIT
// The mibo program's command line and its config file, read and written as
// text only: what the options and the file's lines mean, with no files
// touched, so that every case can be tried on its own.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "desktop/settings.h"

struct CommandLine {
  enum Action { play, help, version };
  Action action = play;
  // The window settings the options named; the rest keep the config's.
  std::optional<bool> fullscreen;
  std::optional<int> scale;
  std::optional<int> volume;
  // --mouse-keys, --no-mouse-keys.
  std::optional<bool> mouse_keys;
  // --marks, --no-marks.
  std::optional<bool> marks;
  // --data-dir: the folder of the game's files instead of the usual one.
  std::optional<std::string> data_dir;
  // --record: a recording of the game in that file too; --replay: a
  // recorded game shown instead of one played.
  std::optional<std::string> record;
  std::optional<std::string> replay;
};

// The options of argv[1..argc-1], in the usual long form: "--scale 2" or
// "--scale=2", any unambiguous beginning of a name standing for it, "--"
// ending the options. A later option overrides an earlier one; --help and
// --version end the reading where they stand. false, with *error one line
// naming the fault (without the program's name), for an unknown or
// ambiguous option, a missing, needless or bad value, or an argument that
// is not an option (the program takes none).
bool parse_command_line(int argc, const char* const* argv, CommandLine* out, std::string* error);

// s with the settings the command line names put in.
WindowSettings apply_options(WindowSettings s, const CommandLine& cl);

std::string help_text(void);
std::string version_text(void);

// The config file: one "name = value" a line, "#" starting a comment line.
//
//   fullscreen = yes | no
//   scale = auto | 1..8
//   volume = 0..100
//   mouse_keys = yes | no
//   last_name = the name last entered in the Top 10, written by the game
//               (printable ASCII, other bytes and a blank at either end as \xHH)
//   marks = yes | no
//
// Read over s: a line that is not of this form, names no setting or gives
// a bad value is left out and warned about, and the next lines are still
// read; a setting given twice takes the later value. The bytes of a bad
// line are shown escaped. At most CONFIG_WARNINGS_MAX warnings, for the
// first lines at fault, and one more that counts the rest.
const int CONFIG_WARNINGS_MAX = 5;
struct ConfigWarning {
  int line;              // from 1; 0 for the count of the rest
  std::string message;
};
WindowSettings parse_config(const std::string& text, WindowSettings s,
                            std::vector<ConfigWarning>* warnings);

// The file that parse_config reads back as s.
std::string format_config(const WindowSettings& s);
