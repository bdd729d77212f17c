// SPDX-License-Identifier: MIT
#include "desktop/options.h"

#include <cstdio>
#include <cstring>

#ifndef MIBO_VERSION
#error "MIBO_VERSION must name the program's version"
#endif

namespace {

// A whole number lo..hi written in decimal digits only: no sign, no
// spaces, nothing after it.
bool whole_number(const std::string& text, int lo, int hi, int* out) {
  // Leading zeros are no digits of the value, however many.
  size_t first = text.find_first_not_of('0');
  // At most nine digits count after the leading zeros, so the sum below cannot overflow a long of
  // 32 bits (999999999 is under 2^31). All zeros, as in "000", finds no first digit and passes
  // with the value 0; only empty text is refused here.
  if (text.empty() || (first != std::string::npos && text.size() - first > 9)) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // A refusal leaves *out as it was. parse_config relies on this: it hands in the setting's own
  // field, which must keep its value when a line is bad.
  if (v < lo || v > hi) return false;
  *out = (int)v;
  return true;
}

// "auto" is stored as 0, the value WindowSettings uses for the largest size that fits. A written
// "0" is refused, since the range starts at 1.
bool scale_value(const std::string& text, int* out) {
  if (text == "auto") {
    *out = 0;
    return true;
  }
  return whole_number(text, 1, WindowSettings::scale_max, out);
}

// 0 is a good value here and means silence. "007" reads as 7, while "101", "+5" and "" are
// refused.
bool volume_value(const std::string& text, int* out) {
  return whole_number(text, 0, WindowSettings::volume_max, out);
}

// Only these four lower-case words count; "Yes" or "1" is refused and *out keeps its value, as
// parse_config needs.
bool yes_no_value(const std::string& text, bool* out) {
  if (text == "yes" || text == "true") {
    *out = true;
    return true;
  }
  if (text == "no" || text == "false") {
    *out = false;
    return true;
  }
  return false;
}

// The command line and the config file share these texts, so both name the same limits. They are
// built from the constants at program start and follow a change of scale_max or volume_max.
const std::string scale_wanted =
    "a whole number from 1 to " + std::to_string(WindowSettings::scale_max) + ", or auto";
const std::string volume_wanted =
    "a whole number from 0 to " + std::to_string(WindowSettings::volume_max);

// What parse_command_line switches on. Each on/off pair has two ids that write the same field, so
// the later of the two on the command line wins.
enum OptionId {
  opt_fullscreen,
  opt_window,
  opt_scale,
  opt_volume,
  opt_mouse_keys,
  opt_no_mouse_keys,
  opt_marks,
  opt_no_marks,
  opt_data_dir,
  opt_record,
  opt_replay,
  opt_help,
  opt_version
};

// The name is kept without its dashes. takes_value decides whether parse_command_line may use up
// the next argument as the value.
struct Option {
  const char* name;
  OptionId id;
  bool takes_value;
};

// The order matters only for the list in the message about an ambiguous name. A new name can make
// a short form ambiguous that worked before: "--s" means --scale only as long as no other name
// begins with s.
const Option options[] = {
    {"fullscreen", opt_fullscreen, false}, {"window", opt_window, false},
    {"scale", opt_scale, true},            {"volume", opt_volume, true},
    {"mouse-keys", opt_mouse_keys, false}, {"no-mouse-keys", opt_no_mouse_keys, false},
    {"marks", opt_marks, false},           {"no-marks", opt_no_marks, false},
    {"data-dir", opt_data_dir, true},      {"record", opt_record, true},
    {"replay", opt_replay, true},          {"help", opt_help, false},
    {"version", opt_version, false},
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The option a name stands for: itself, or the only one it begins.
const Option* find_option(const std::string& name, std::string* error) {
  const Option* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const Option& o : options) {
    // A full name wins at once, before beginnings are counted, so it would stay usable even if a
    // longer name began with it.
    if (name == o.name) return &o;
    // An empty name, as in "--=x", would begin every option; the test makes it an unknown option
    // instead of an ambiguous one.
    if (!name.empty() && std::strncmp(o.name, name.c_str(), name.size()) == 0) {
      found = &o;
      // matches is tested before it goes up, so only the later names get a comma: "re" gives
      // "--record, --replay".
      candidates += (matches++ ? ", --" : "--") + std::string(o.name);
    }
  }
  // The pointer leads into the constant table, so the caller may keep it and must not free it.
  if (matches == 1) return found;
  if (matches == 0)
    *error = "unknown option " + quoted("--" + name);
  else
    *error = "option " + quoted("--" + name) + " is ambiguous (" + candidates + ")";
  return nullptr;
}

}  // namespace

// Everything is gathered in a local CommandLine and copied to *out only at the end, so a false
// return leaves *out untouched.
bool parse_command_line(int argc, const char* const* argv, CommandLine* out, std::string* error) {
  CommandLine cl;
  bool options_ended = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    // An empty argument and a lone "-" are refused too, which also makes sure that arg[1] exists
    // for the tests below. After "--" even "--marks" ends up here, so "--" is accepted only as the
    // last argument.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      *error = "unexpected argument " + quoted(arg) + " (mibo takes options only)";
      return false;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // The one short option, and only when it stands alone: "-hx" falls through to the unknown
    // options.
    if (arg == "-h") {
      cl.action = CommandLine::help;
      break;
    }
    if (arg[1] != '-') {
      *error = "unknown option " + quoted(arg);
      return false;
    }

    std::string name = arg.substr(2), value;
    bool has_value = false;
    // The first '=' splits, so a value may hold more of them: "--data-dir=/a=b" gives "/a=b". The
    // value has to be taken before name is cut short.
    size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    const Option* o = find_option(name, error);
    if (o == nullptr) return false;
    // From here on the messages show the full name, even when a beginning was typed: "--sc=9" is
    // reported as a bad value for --scale.
    std::string shown = std::string("--") + o->name;
    // has_value is set by the '=' alone, so "--window=" is refused although nothing follows the
    // sign.
    if (!o->takes_value && has_value) {
      *error = "option " + quoted(shown) + " takes no value";
      return false;
    }
    if (o->takes_value && !has_value) {
      if (i + 1 >= argc) {
        *error = "option " + quoted(shown) + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even with dashes: "--record --marks" records in a
      // file called "--marks". Moving i on keeps the loop from reading it again as an option.
      value = argv[++i];
    }

    int n = 0;
    switch (o->id) {
      case opt_fullscreen: cl.fullscreen = true; break;
      case opt_window: cl.fullscreen = false; break;
      case opt_scale:
        if (!scale_value(value, &n)) {
          *error = "bad value " + quoted(value) + " for " + shown + ": " + scale_wanted;
          return false;
        }
        cl.scale = n;
        break;
      case opt_volume:
        if (!volume_value(value, &n)) {
          *error = "bad value " + quoted(value) + " for " + shown + ": " + volume_wanted;
          return false;
        }
        cl.volume = n;
        break;
      case opt_mouse_keys: cl.mouse_keys = true; break;
      case opt_no_mouse_keys: cl.mouse_keys = false; break;
      case opt_marks: cl.marks = true; break;
      case opt_no_marks: cl.marks = false; break;
      case opt_data_dir:
        // Reached by "--data-dir=" as well as by an empty argument after the name.
        if (value.empty()) {
          *error = "bad value '' for " + shown + ": the name of a folder";
          return false;
        }
        cl.data_dir = value;
        break;
      case opt_record:
      case opt_replay:
        if (value.empty()) {
          *error = "bad value '' for " + shown + ": the name of a recording file";
          return false;
        }
        (o->id == opt_record ? cl.record : cl.replay) = value;
        break;
      case opt_help: cl.action = CommandLine::help; break;
      case opt_version: cl.action = CommandLine::version; break;
    }
    // A break inside the switch leaves only the switch, so help and version need this second one
    // to end the loop. What follows them is not checked: "--help --bogus" succeeds, "--bogus
    // --help" fails.
    if (cl.action != CommandLine::play) break;
  }
  *out = cl;
  return true;
}

WindowSettings apply_options(WindowSettings s, const CommandLine& cl) {
  // The tests ask whether an option was given, not whether it is true: --window holds false and
  // still overrides a "yes" from the config. last_name has no option and passes through unchanged.
  if (cl.fullscreen) s.fullscreen = *cl.fullscreen;
  if (cl.scale) s.scale = *cl.scale;
  if (cl.volume) s.volume = *cl.volume;
  if (cl.mouse_keys) s.mouse_keys = *cl.mouse_keys;
  if (cl.marks) s.marks = *cl.marks;
  return s;
}

// Only the scale's limit comes from a constant. The option names and the 100 percent are plain
// text, so a change to the option table or to volume_max must be made here as well.
std::string help_text(void) {
  return "Usage: mibo [OPTION]...\n"
         "Move the little mibos on a board of 9 x 9 squares to build lines of five.\n"
         "\n"
         "      --fullscreen      start in full screen\n"
         "      --window          start in a window\n"
         "      --scale N         open the window at N times 640 x 480 (N from 1 to " +
         std::to_string(WindowSettings::scale_max) +
         "),\n"
         "                          or at the largest size that fits (auto)\n"
         "      --volume N        the sound's loudness, from 0 to 100 percent\n"
         "      --mouse-keys      play without a mouse: the numeric pad moves the pointer\n"
         "                          (5 clicks, 0 holds the button, . lets it go), as do\n"
         "                          Ctrl with the arrows (Ctrl+Space clicks)\n"
         "      --no-mouse-keys   the numeric pad and Ctrl+arrows as plain keys again\n"
         "      --marks           a mark of its kind on every little figure, to tell\n"
         "                          them apart without their colors\n"
         "      --no-marks        the figures without marks again\n"
         "      --data-dir DIR    keep the Top 10 (score.dat) in DIR\n"
         "      --record FILE     record the game in FILE as well as in last.rec\n"
         "      --replay FILE     replay a recorded game (Esc ends the replay)\n"
         "  -h, --help            show this help and end\n"
         "      --version         show the version and end\n"
         "\n"
         "The window, mouse-keys and marks settings given here are kept for the next start in\n"
         "$XDG_CONFIG_HOME/mibo/mibo.conf (by default ~/.config/mibo/mibo.conf).\n"
         "The Top 10 lives in $XDG_DATA_HOME/mibo (by default ~/.local/share/mibo);\n"
         "the first start puts the table that comes with the game there, and every\n"
         "game is recorded there: last.rec is the last one, top/N.rec the game\n"
         "of the Nth entry of the Top 10.\n"
         "F11 or Alt+Enter switches between window and full screen while playing.\n";
}

// The pieces are joined at compile time, so MIBO_VERSION has to be a string literal.
std::string version_text(void) { return "mibo " MIBO_VERSION "\n"; }

namespace {

// The bytes of a config line as a warning shows them: printable ASCII as
// it is, every other byte (and the backslash) as \xHH, at most 80 of them.
std::string escaped(const std::string& s) {
  std::string out;
  // The limit counts bytes read, not characters written: 80 unprintable bytes give 320 characters,
  // before the dots.
  size_t n = s.size() < 80 ? s.size() : 80;
  for (size_t i = 0; i < n; i++) {
    // Without the unsigned type a byte above 0x7F could turn negative and print as more than two
    // hex digits.
    unsigned char c = (unsigned char)s[i];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += (char)c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (s.size() > n) out += "...";
  return out;
}

// A kept name back from escaped(): false when it is no such text or longer
// than a name.
bool unescaped_name(const std::string& s, std::string* out) {
  // On false *out may hold the part read so far, so parse_config passes a local string and copies
  // it only on success.
  out->clear();
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = (unsigned char)s[i];
    if (c == '\\') {
      // i + 3 is the place of the second hex digit and must lie inside the text. A backslash
      // itself is written \x5C; there is no doubled form.
      if (i + 3 >= s.size() || s[i + 1] != 'x') return false;
      unsigned v = 0;
      for (int k = 2; k <= 3; k++) {
        char h = s[i + (size_t)k];
        int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
        if (d < 0) return false;
        // For \xE9 this gives 14, then 14 * 16 + 9 = 233.
        v = v * 16 + (unsigned)d;
      }
      // Control bytes are refused even when escaped, so a line break or a zero byte cannot get
      // into the name.
      if (v < 0x20) return false;
      *out += (char)v;
      // Together with the loop's own step this passes the four characters of \xHH.
      i += 3;
    } else if (c >= 0x20 && c < 0x7F) {
      *out += (char)c;
    } else {
      return false;
    }
    // Counted in decoded bytes: ten escapes, 40 characters in the file, still make a name that
    // fits.
    if (out->size() > 10) return false;
  }
  return true;
}

// A name as the config keeps it: escaped, and a blank at either end as
// \x20, since the line's blanks are trimmed.
std::string kept_name(const std::string& name) {
  // " Al " becomes "\x20Al\x20". One blank at each end is enough, because trimming stops at the
  // backslash or the digit. A name of a single blank is dealt with by the first replacement and
  // then ends in '0', so the second leaves it alone.
  std::string e = escaped(name);
  if (!e.empty() && e.front() == ' ') e = "\\x20" + e.substr(1);
  if (e.size() > 1 && e.back() == ' ') e = e.substr(0, e.size() - 1) + "\\x20";
  return e;
}

// '\r' is among the blanks, so a file with CRLF line ends reads the same.
std::string trimmed(const std::string& s) {
  const char* space = " \t\r";
  size_t b = s.find_first_not_of(space);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(space);
  return s.substr(b, e - b + 1);
}

}  // namespace

WindowSettings parse_config(const std::string& text, WindowSettings s,
                            std::vector<ConfigWarning>* warnings) {
  size_t start = 0;
  int number = 0;
  int faults = 0;
  // The last line needs no line break, and one that is there starts no further line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Blank and comment lines are counted too, so that a warning's number is the line's place in
    // the file.
    number++;
    if (line.empty() || line[0] == '#') continue;

    // A few warnings, the first faults: a file of faults says no more.
    auto warn = [&](const std::string& m) {
      // Faults past the limit are still counted for the closing message: seven give five warnings
      // and then "2 more lines". A line warns at most once, so faults is a count of lines.
      if (++faults <= CONFIG_WARNINGS_MAX) warnings->push_back({number, m});
    };
    // '#' starts a comment only at the head of a line: "scale = 2 # big" has the value "2 # big"
    // and is refused.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("not a \"name = value\" line: " + quoted(escaped(line)));
      continue;
    }
    std::string name = trimmed(line.substr(0, eq));
    std::string value = trimmed(line.substr(eq + 1));
    if (name == "fullscreen") {
      if (!yes_no_value(value, &s.fullscreen)) warn("bad value " + quoted(escaped(value)) + " for fullscreen: yes or no");
    } else if (name == "scale") {
      if (!scale_value(value, &s.scale)) warn("bad value " + quoted(escaped(value)) + " for scale: " + scale_wanted);
    } else if (name == "volume") {
      if (!volume_value(value, &s.volume)) warn("bad value " + quoted(escaped(value)) + " for volume: " + volume_wanted);
    } else if (name == "mouse_keys") {
      if (!yes_no_value(value, &s.mouse_keys))
        warn("bad value " + quoted(escaped(value)) + " for mouse_keys: yes or no");
    } else if (name == "last_name") {
      std::string name_kept;
      if (unescaped_name(value, &name_kept))
        s.last_name = name_kept;
      else
        warn("bad value " + quoted(escaped(value)) + " for last_name: at most 10 characters");
    } else if (name == "marks") {
      if (!yes_no_value(value, &s.marks)) warn("bad value " + quoted(escaped(value)) + " for marks: yes or no");
    } else {
      warn("unknown setting " + quoted(escaped(name)));
    }
  }
  if (faults > CONFIG_WARNINGS_MAX)
    warnings->push_back({0, std::to_string(faults - CONFIG_WARNINGS_MAX) +
                                     " more lines with faults were ignored"});
  return s;
}

// A scale of 0 is written as "auto" because scale_value refuses "0". An empty last_name gets no
// line, so reading the file back leaves the name that parse_config was given.
std::string format_config(const WindowSettings& s) {
  return "# The window settings of mibo, written by mibo when an option changes\n"
         "# one of them (see mibo(6)). Lines of your own are not kept.\n"
         "fullscreen = " +
         std::string(s.fullscreen ? "yes" : "no") + "\n" +
         "scale = " + (s.scale == 0 ? std::string("auto") : std::to_string(s.scale)) + "\n" +
         "volume = " + std::to_string(s.volume) + "\n" +
         "mouse_keys = " + (s.mouse_keys ? "yes" : "no") + "\n" +
         "marks = " + (s.marks ? "yes" : "no") + "\n" +
         (s.last_name.empty() ? std::string() : "last_name = " + kept_name(s.last_name) + "\n");
}
