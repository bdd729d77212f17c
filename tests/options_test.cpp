// SPDX-License-Identifier: MIT
// The mibo program's command line and config file, as text: every option
// in both of its forms, the values refused, and the config file read back
// as written, with its faulty lines left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/settings.h"

// Feeds command lines and config texts to the parsers and compares the results, mostly from tables
// in which one row is one test. Command line rows go through parsed(), which builds the argument
// array and marks the result beforehand so that a refusal can be seen to leave it alone. Config
// rows are read over a known starting WindowSettings, so that what a text changes and what it
// leaves can be told apart. apply_options() joins the two halves by laying the options over the
// settings of the file. The printer here stands beside WindowSettings in the global namespace,
// where GoogleTest looks it up to show a failed comparison.
void PrintTo(const WindowSettings& s, std::ostream* os) {
  *os << "{fullscreen " << s.fullscreen << ", scale " << s.scale << ", volume " << s.volume
      << ", mouse keys " << s.mouse_keys << ", marks " << s.marks << "}";
}

namespace {

// Takes the arguments by value, because the program's name is put in front of them and the table
// row must stay as it is. The verdict and the message go out through the pointers, the parsed line
// is the return value.
CommandLine parsed(std::vector<const char*> args, std::string* error, bool* ok) {
  // The parser gets an array laid out like that of main(), with the program's name at index 0. No
  // null pointer follows the last entry, so the count passed along is the only bound.
  args.insert(args.begin(), "mibo");
  CommandLine cl;
  // A mark to tell the two outcomes apart: BadLines expects it still there after a refusal, while
  // GoodLines expects it gone after a success, even when the line has no --data-dir.
  cl.data_dir = "untouched on failure";
  *ok = parse_command_line((int)args.size(), args.data(), &cl, error);
  return cl;
}

// One accepted command line and all that it must yield. An empty optional means that the line did
// not name the option, which is different from naming it with the value false or 0.
struct GoodLine {
  // Also becomes the name of the test, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* what;
  std::vector<const char*> args;
  CommandLine::Action action;
  std::optional<bool> fullscreen;
  // Automatic scaling is stored as 0, so {0} stands for --scale=auto and an empty optional for no
  // --scale at all.
  std::optional<int> scale;
  std::optional<int> volume;
  std::optional<std::string> data_dir;
  // This member and the next have defaults so that rows about other options can end after
  // data_dir.
  std::optional<bool> mouse_keys = std::nullopt;
  std::optional<bool> marks = std::nullopt;
};
// Must share the namespace of GoodLine, since GoogleTest finds it by argument-dependent lookup.
// Without it a failure would show the raw bytes of the row.
void PrintTo(const GoodLine& c, std::ostream* os) { *os << c.what; }

class GoodLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLines, NameWhatTheyAskFor) {
  const GoodLine& c = GetParam();
  std::string error;
  // Starts as the opposite of what is expected, so the test passes only if the parser's verdict
  // really arrives.
  bool ok = false;
  CommandLine cl = parsed(c.args, &error, &ok);
  // Stops here on a refusal and shows the parser's message, as the comparisons below would only
  // add noise.
  ASSERT_TRUE(ok) << error;
  // Every field is compared, also the ones the row leaves empty, so an option that sets something
  // beside its own field fails here.
  EXPECT_EQ(cl.action, c.action);
  EXPECT_EQ(cl.fullscreen, c.fullscreen);
  EXPECT_EQ(cl.scale, c.scale);
  EXPECT_EQ(cl.volume, c.volume);
  EXPECT_EQ(cl.data_dir, c.data_dir);
  EXPECT_EQ(cl.mouse_keys, c.mouse_keys);
  EXPECT_EQ(cl.marks, c.marks);
}

const auto play = CommandLine::play;
const auto help = CommandLine::help;
const auto version = CommandLine::version;
// One constant serves all the columns, because nullopt converts to an empty optional of whatever
// type the column has.
const std::nullopt_t none = std::nullopt;

// The rows also fix how a line is read. A value option takes the next argument whatever it looks
// like, so --data-dir --window names a folder "--window". Only the first equals sign splits, so
// --data-dir=a=b gives "a=b". A name may be cut short while it fits one option only. Help and
// version end the reading at once: in --scale=2 --help --bogus --scale=99 the scale stays 2 and
// the unknown option is not reported.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodLines,
    ::testing::Values(
        GoodLine{"nothing", {}, play, none, none, none, none},
        GoodLine{"fullscreen", {"--fullscreen"}, play, true, none, none, none},
        GoodLine{"window", {"--window"}, play, false, none, none, none},
        GoodLine{"the_later_of_two_wins", {"--fullscreen", "--window"}, play, false, none, none, none},
        GoodLine{"scale_as_next_argument", {"--scale", "3"}, play, none, 3, none, none},
        GoodLine{"scale_after_equals", {"--scale=8"}, play, none, 8, none, none},
        GoodLine{"scale_smallest", {"--scale", "1"}, play, none, 1, none, none},
        GoodLine{"scale_auto", {"--scale=auto"}, play, none, 0, none, none},
        GoodLine{"scale_given_twice", {"--scale=2", "--scale", "5"}, play, none, 5, none, none},
        GoodLine{"volume_silent", {"--volume", "0"}, play, none, none, 0, none},
        GoodLine{"volume_full_after_equals", {"--volume=100"}, play, none, none, 100, none},
        GoodLine{"volume_leading_zero", {"--volume", "050"}, play, none, none, 50, none},
        // Leading zeros are no digits of the value, however many.
        GoodLine{"scale_nine_digits", {"--scale", "000000002"}, play, none, 2, none, none},
        GoodLine{"scale_ten_digits", {"--scale", "0000000002"}, play, none, 2, none, none},
        GoodLine{"scale_many_zeros", {"--scale", "000000000000000000000000000000003"}, play,
                 none, 3, none, none},
        GoodLine{"data_dir", {"--data-dir", "/srv/games/mibo"}, play, none, none, none,
                 "/srv/games/mibo"},
        GoodLine{"data_dir_after_equals_with_blank", {"--data-dir=my scores"}, play, none, none,
                 none, "my scores"},
        GoodLine{"data_dir_value_like_an_option", {"--data-dir", "--window"}, play, none, none,
                 none, "--window"},
        GoodLine{"data_dir_value_with_equals", {"--data-dir=a=b"}, play, none, none, none, "a=b"},
        GoodLine{"all_together", {"--fullscreen", "--scale=2", "--volume", "30", "--data-dir", "d"},
                 play, true, 2, 30, "d"},
        GoodLine{"beginnings_of_names", {"--full", "--sc=4", "--vol", "7", "--data", "x"}, play,
                 true, 4, 7, "x"},
        GoodLine{"mouse_keys", {"--mouse-keys"}, play, none, none, none, none, true},
        GoodLine{"no_mouse_keys", {"--no-mouse-keys"}, play, none, none, none, none, false},
        GoodLine{"mouse_keys_then_none", {"--mouse", "--no-mo"}, play, none, none, none, none, false},
        GoodLine{"marks", {"--marks"}, play, none, none, none, none, none, true},
        GoodLine{"marks_then_none", {"--mar", "--no-ma"}, play, none, none, none, none, none, false},
        GoodLine{"marks_beside_mouse_keys", {"--no-marks", "--mouse-keys", "--marks"}, play, none,
                 none, none, none, true, true},
        GoodLine{"double_dash_ends_options", {"--window", "--"}, play, false, none, none, none},
        GoodLine{"help", {"--help"}, help, none, none, none, none},
        GoodLine{"help_short", {"-h"}, help, none, none, none, none},
        GoodLine{"help_by_its_beginning", {"--he"}, help, none, none, none, none},
        GoodLine{"version", {"--version"}, version, none, none, none, none},
        GoodLine{"help_stops_the_reading", {"--scale=2", "--help", "--bogus", "--scale=99"}, help,
                 none, 2, none, none},
        GoodLine{"version_stops_the_reading", {"--version", "extra"}, version, none, none, none,
                 none}),
    [](const ::testing::TestParamInfo<GoodLine>& i) { return std::string(i.param.what); });

// One refused command line. The message is compared to the letter, so a change of wording in the
// parser has to be made here too.
struct BadLine {
  const char* what;
  std::vector<const char*> args;
  const char* error;   // the whole message
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.what; }

class BadLines : public ::testing::TestWithParam<BadLine> {};

// A refusal has to do three things: return false, give the expected message, and leave the
// data_dir that parsed() put in as it was.
TEST_P(BadLines, AreRefusedSayingWhy) {
  const BadLine& c = GetParam();
  std::string error;
  // Starts as true, so that a parser that never reported its failure would be caught.
  bool ok = true;
  CommandLine cl = parsed(c.args, &error, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(cl.data_dir, "untouched on failure");
}

// Messages name an option in full even if it was cut short, so --win=1 is reported as '--window',
// and an unknown option is quoted without its value. Refused values are quoted as typed:
// 0000000000 keeps its ten zeros although it counts as 0, below the smallest scale. The twenty
// nines do not fit in 64 bits and must be refused, not wrapped round into the range. Arguments are
// judged from left to right, so --bogus before --help is an error, while the same two the other
// way round give the help.
INSTANTIATE_TEST_SUITE_P(
    Options, BadLines,
    ::testing::Values(
        BadLine{"unknown_option", {"--colour"}, "unknown option '--colour'"},
        BadLine{"unknown_option_with_value", {"--colour=red"}, "unknown option '--colour'"},
        BadLine{"unknown_short_option", {"-x"}, "unknown option '-x'"},
        BadLine{"short_form_of_a_long_option", {"-fullscreen"}, "unknown option '-fullscreen'"},
        BadLine{"ambiguous_beginning", {"--v"}, "option '--v' is ambiguous (--volume, --version)"},
        BadLine{"not_an_option", {"score.dat"},
                "unexpected argument 'score.dat' (mibo takes options only)"},
        BadLine{"lone_dash", {"-"}, "unexpected argument '-' (mibo takes options only)"},
        BadLine{"argument_after_double_dash", {"--", "--window"},
                "unexpected argument '--window' (mibo takes options only)"},
        BadLine{"switch_given_a_value", {"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
        BadLine{"abbreviated_switch_given_a_value", {"--win=1"}, "option '--window' takes no value"},
        BadLine{"scale_without_value", {"--scale"}, "option '--scale' needs a value"},
        BadLine{"volume_without_value", {"--window", "--volume"}, "option '--volume' needs a value"},
        BadLine{"data_dir_without_value", {"--data-dir"}, "option '--data-dir' needs a value"},
        BadLine{"scale_zero", {"--scale", "0"},
                "bad value '0' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_too_large", {"--scale=9"},
                "bad value '9' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_not_a_number", {"--scale", "big"},
                "bad value 'big' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_with_sign", {"--scale=+2"},
                "bad value '+2' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_with_blank", {"--scale", " 2"},
                "bad value ' 2' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_with_trailing_text", {"--scale=2x"},
                "bad value '2x' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_empty", {"--scale="},
                "bad value '' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_zeros_only", {"--scale", "0000000000"},
                "bad value '0000000000' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"scale_huge", {"--scale", "99999999999999999999"},
                "bad value '99999999999999999999' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"volume_too_loud", {"--volume=101"},
                "bad value '101' for --volume: a whole number from 0 to 100"},
        BadLine{"volume_negative", {"--volume", "-5"},
                "bad value '-5' for --volume: a whole number from 0 to 100"},
        BadLine{"volume_fraction", {"--volume=2.5"},
                "bad value '2.5' for --volume: a whole number from 0 to 100"},
        BadLine{"volume_auto", {"--volume=auto"},
                "bad value 'auto' for --volume: a whole number from 0 to 100"},
        BadLine{"mouse_keys_given_a_value", {"--mouse-keys=yes"},
                "option '--mouse-keys' takes no value"},
        BadLine{"data_dir_empty", {"--data-dir="}, "bad value '' for --data-dir: the name of a folder"},
        BadLine{"first_fault_is_named", {"--scale=0", "--bogus"},
                "bad value '0' for --scale: a whole number from 1 to 8, or auto"},
        BadLine{"fault_before_help", {"--bogus", "--help"}, "unknown option '--bogus'"}),
    [](const ::testing::TestParamInfo<BadLine>& i) { return std::string(i.param.what); });

// The order of precedence: an option on the command line beats the file, and a setting no option
// names keeps the file's value. from_file changes on the way, so the later steps depend on the
// earlier ones.
TEST(Options, OverrideOnlyTheSettingsTheyName) {
  WindowSettings from_file;
  from_file.fullscreen = true;
  from_file.scale = 4;
  from_file.volume = 30;
  std::string error;
  bool ok = false;

  WindowSettings s = apply_options(from_file, parsed({"--volume=70"}, &error, &ok));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.scale, 4);
  EXPECT_EQ(s.volume, 70);

  // Both options carry values that look like nothing, false and 0, and still must replace the
  // file's true and 4. Testing the value instead of the presence of the option would lose them.
  s = apply_options(from_file, parsed({"--window", "--scale=auto"}, &error, &ok));
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.scale, 0);
  EXPECT_EQ(s.volume, 30);

  // The data folder is no window setting, so the whole structure must come out equal to what went
  // in.
  EXPECT_EQ(apply_options(from_file, parsed({"--data-dir=x"}, &error, &ok)), from_file);

  s = apply_options(from_file, parsed({"--mouse-keys"}, &error, &ok));
  EXPECT_TRUE(s.mouse_keys);
  EXPECT_EQ(s.volume, 30);
  // With the switch on in the file, an unrelated option must leave it on and --no-mouse-keys must
  // turn it off. That takes three states in the command line: on, off and not named.
  from_file.mouse_keys = true;
  EXPECT_EQ(apply_options(from_file, parsed({"--window"}, &error, &ok)).mouse_keys, true);
  EXPECT_EQ(apply_options(from_file, parsed({"--no-mouse-keys"}, &error, &ok)).mouse_keys, false);

  // Makes sure that marks start out off, so that the true seen after --marks can only come from
  // the option.
  EXPECT_FALSE(from_file.marks);
  s = apply_options(from_file, parsed({"--marks"}, &error, &ok));
  EXPECT_TRUE(s.marks);
  // Still on from the file's setting a few lines above: one switch must not disturb the other.
  EXPECT_TRUE(s.mouse_keys);
  from_file.marks = true;
  EXPECT_TRUE(apply_options(from_file, parsed({"--window"}, &error, &ok)).marks);
  EXPECT_FALSE(apply_options(from_file, parsed({"--no-marks"}, &error, &ok)).marks);
}

// The two file options follow the rules of the other value options: the later one wins, and the
// next argument is taken even if it looks like an option, so --rep --window replays a file named
// "--window". The beginning --re fits both and is refused, one more letter decides.
TEST(Options, RecordAndReplayNameTheirFiles) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> record, replay;
    const char* error;  // nullptr: taken
  } cases[] = {
      {{"--record", "game.rec"}, "game.rec", std::nullopt, nullptr},
      {{"--replay=top/1.rec", "--scale", "2"}, std::nullopt, "top/1.rec", nullptr},
      {{"--rec", "a.rec", "--record", "b.rec"}, "b.rec", std::nullopt, nullptr},
      {{"--rep", "--window"}, std::nullopt, "--window", nullptr},
      {{"--re", "x"}, std::nullopt, std::nullopt, "option '--re' is ambiguous (--record, --replay)"},
      {{"--replay"}, std::nullopt, std::nullopt, "option '--replay' needs a value"},
      {{"--record="}, std::nullopt, std::nullopt,
       "bad value '' for --record: the name of a recording file"},
  };
  for (const Case& c : cases) {
    std::string error;
    bool ok = false;
    CommandLine cl = parsed(c.args, &error, &ok);
    // The verdict must agree with the row: accepted exactly when the row has no message. Every row
    // has at least one argument, so args[0] can label it.
    EXPECT_EQ(ok, c.error == nullptr) << c.args[0];
    // After a refusal only the message counts; the parsed names are not looked at.
    if (c.error) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    // Both are compared in each accepted row, so that naming one file is also seen to leave the
    // other unset.
    EXPECT_EQ(cl.record, c.record) << c.args[0];
    EXPECT_EQ(cl.replay, c.replay) << c.args[0];
  }
}

TEST(Options, HelpNamesEveryOptionAndVersionTheRelease) {
  std::string h = help_text();
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // text begins with the usage line.
  EXPECT_EQ(h.rfind("Usage: mibo [OPTION]...\n", 0), 0u) << h;
  // Each piece is looked for anywhere in the text, so the order and layout of the help may change
  // freely, but a new option has to be added to this list by hand to be covered.
  for (const char* o : {"--fullscreen", "--window", "--scale N", "--volume N", "--data-dir DIR",
                        "--record FILE", "--replay FILE", "last.rec", "top/N.rec",
                        "--mouse-keys", "--no-mouse-keys", "--marks", "--no-marks", "-h, --help", "--version", "mibo.conf",
                        ".local/share/mibo"})
    EXPECT_NE(h.find(o), std::string::npos) << o;
  EXPECT_EQ(h.back(), '\n');
  // MIBO_VERSION has to be a string literal: the compiler joins it with its two neighbors into one
  // string.
  EXPECT_EQ(version_text(), "mibo " MIBO_VERSION "\n");
}

// One config text, the settings after reading it, and the numbers of the lines that must be
// complained about, counted from 1 and in the order of the text.
struct ConfigCase {
  const char* what;
  const char* text;
  WindowSettings expected;
  std::vector<int> warned_lines;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.what; }

// Builds settings in the order of the table's columns. The switches come last with defaults, so
// rows that do not concern them stay short. The last name is left at its default.
WindowSettings settings(bool fullscreen, int scale, int volume, bool mouse_keys = false,
                        bool marks = false) {
  WindowSettings s;
  s.mouse_keys = mouse_keys;
  s.marks = marks;
  s.fullscreen = fullscreen;
  s.scale = scale;
  s.volume = volume;
  return s;
}

class ConfigText : public ::testing::TestWithParam<ConfigCase> {};

// Read over settings that are none of the defaults, so that a line that is
// left out visibly leaves its setting as it was.
TEST_P(ConfigText, IsReadLineByLine) {
  const ConfigCase& c = GetParam();
  std::vector<ConfigWarning> warnings;
  // The second argument is what the text is read over: window, scale 6, volume 55. A row that
  // expects 6 and 55 therefore says that its text changed neither.
  WindowSettings s = parse_config(c.text, settings(false, 6, 55), &warnings);
  EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
  EXPECT_EQ(s.scale, c.expected.scale);
  EXPECT_EQ(s.volume, c.expected.volume);
  EXPECT_EQ(s.mouse_keys, c.expected.mouse_keys);
  EXPECT_EQ(s.marks, c.expected.marks);
  // Only the line numbers are compared, with their order and count; of the wording it is asked
  // just that there is some.
  std::vector<int> lines;
  for (const ConfigWarning& w : warnings) {
    lines.push_back(w.line);
    EXPECT_FALSE(w.message.empty());
  }
  EXPECT_EQ(lines, c.warned_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Config, ConfigText,
    ::testing::Values(
        ConfigCase{"empty", "", settings(false, 6, 55), {}},
        ConfigCase{"every_setting", "fullscreen = yes\nscale = 3\nvolume = 40\n", settings(true, 3, 40), {}},
        ConfigCase{"true_false_and_auto", "fullscreen=true\nscale=auto\n", settings(true, 0, 55), {}},
        ConfigCase{"no_and_false", "fullscreen = true\nfullscreen = no\n", settings(false, 6, 55), {}},
        ConfigCase{"blanks_and_crlf", "  \tscale   =   2  \r\n\r\nvolume=0\r\n", settings(false, 2, 0), {}},
        ConfigCase{"comments_and_no_last_newline", "# mine\n\n   # indented\nvolume = 100",
                   settings(false, 6, 100), {}},
        ConfigCase{"later_value_wins", "scale = 2\nscale = 5\n", settings(false, 5, 55), {}},
        ConfigCase{"no_equals_sign", "scale 3\n", settings(false, 6, 55), {1}},
        ConfigCase{"unknown_setting", "colour = red\nvolume = 10\n", settings(false, 6, 10), {1}},
        ConfigCase{"no_name", "= 3\n", settings(false, 6, 55), {1}},
        ConfigCase{"scale_out_of_range", "scale = 9\nscale = 0\n", settings(false, 6, 55), {1, 2}},
        ConfigCase{"volume_out_of_range", "volume = 101\n", settings(false, 6, 55), {1}},
        ConfigCase{"fullscreen_not_yes_or_no", "fullscreen = maybe\nfullscreen = 1\n",
                   settings(false, 6, 55), {1, 2}},
        ConfigCase{"comment_after_a_value", "volume = 50 # loud\n", settings(false, 6, 55), {1}},
        ConfigCase{"name_in_capitals", "Scale = 2\n", settings(false, 6, 55), {1}},
        ConfigCase{"faulty_lines_among_good_ones",
                   "volume = 30\nbogus\nscale = 2\nscale = two\nfullscreen = yes\n",
                   settings(true, 2, 30), {2, 4}},
        ConfigCase{"mouse_keys_on", "mouse_keys = yes\nvolume = 9\n", settings(false, 6, 9, true), {}},
        ConfigCase{"mouse_keys_later_no", "mouse_keys = true\nmouse_keys = no\n",
                   settings(false, 6, 55), {}},
        ConfigCase{"mouse_keys_bad_value", "mouse_keys = on\n", settings(false, 6, 55), {1}},
        ConfigCase{"marks_on", "marks = yes\n", settings(false, 6, 55, false, true), {}},
        ConfigCase{"marks_later_no", "marks = yes\nmarks = false\n", settings(false, 6, 55), {}},
        ConfigCase{"marks_bad_value", "marks = shapes\nmarks = 1\n", settings(false, 6, 55), {1, 2}},
        ConfigCase{"marks_and_mouse_keys", "mouse_keys = yes\nmarks = yes\n",
                   settings(false, 6, 55, true, true), {}},
        ConfigCase{"bad_value_keeps_the_earlier_good_one", "scale = 4\nscale = 40\n",
                   settings(false, 4, 55), {2}}),
    [](const ::testing::TestParamInfo<ConfigCase>& i) { return std::string(i.param.what); });

// Writes each combination of edge and middle values and reads it back, which ties format_config()
// and parse_config() together: a change to the form of one needs the same change in the other.
TEST(Config, ReadsBackWhatItWrites) {
  for (bool full : {false, true})
    for (int scale : {0, 1, 3, WindowSettings::scale_max})
      for (int volume : {0, 1, 64, WindowSettings::volume_max})
        for (int switches = 0; switches < 4; switches++) {
          // The counter's two low bits are the two switches, so 0 to 3 gives all four pairs; 2,
          // for example, is mouse keys off and marks on.
          bool keys = switches & 1, marks = switches & 2;
          WindowSettings s = settings(full, scale, volume, keys, marks);
          std::string text = format_config(s);
          std::vector<ConfigWarning> warnings;
          // Read over other settings, so that each must come from the text.
          WindowSettings other =
              settings(!full, scale == 5 ? 6 : 5, volume == 77 ? 78 : 77, !keys, !marks);
          // Compares the structures as a whole. Since every setting of the loops differs in other,
          // a line missing from the written text shows up as a difference here.
          EXPECT_EQ(parse_config(text, other, &warnings), s) << text;
          EXPECT_TRUE(warnings.empty()) << text;
          EXPECT_EQ(text.back(), '\n');
        }
}

// A config file of faults says a few of them, their bytes escaped, and
// how many more there were: never the file back whole on the terminal.
TEST(Config, WarningsAreFewAndTheirBytesEscaped) {
  std::string text;
  // Each line has no equals sign and holds an escape sequence and a control byte, which would act
  // on a terminal if printed as they are.
  for (int i = 0; i < 200000; i++) text += "bad\x1b[31m\x01 line\n";
  // The length is given because the text has a zero byte in it, after which a plain literal would
  // be cut off. With it all 11 bytes arrive, and the name is "scale" plus a zero byte, which must
  // not pass for scale.
  text += std::string("scale\0 = 2\n", 11);
  std::vector<ConfigWarning> warnings;
  WindowSettings s = parse_config(text, WindowSettings(), &warnings);
  EXPECT_EQ(s, WindowSettings());
  // The last entry is not a fault of its own but the sum of those left out.
  ASSERT_EQ(warnings.size(), (size_t)CONFIG_WARNINGS_MAX + 1);
  EXPECT_EQ(warnings[0].line, 1);
  EXPECT_EQ(warnings[0].message, "not a \"name = value\" line: 'bad\\x1B[31m\\x01 line'");
  // There are 200001 faulty lines, the 200000 of the loop and the one with the zero byte. With
  // 199996 left out, five were reported singly.
  EXPECT_EQ(warnings.back().message, "199996 more lines with faults were ignored");
  EXPECT_EQ(warnings.back().line, 0);
  size_t bytes = 0;
  for (const ConfigWarning& w : warnings) {
    bytes += w.message.size();
    // Only printable ASCII may pass. Bytes from 0x80 up fail whether char is signed or not: as
    // negative numbers they miss the lower bound, as positive ones the upper.
    for (char c : w.message) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << w.message;
  }
  EXPECT_LT(bytes, 1000u);
  // A long line shows its start only.
  warnings.clear();
  parse_config(std::string(100000, 'x') + "\n", WindowSettings(), &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_LT(warnings[0].message.size(), 200u);
}

// The name last entered goes into the config and comes back the same, of
// any bytes a name may have.
TEST(Config, TheLastNameComesBackAsWritten) {
  // Each name holds something the config syntax could swallow: blanks at the ends, which are
  // dropped around other values, the backslash of the escapes, the signs = and #, and bytes beyond
  // ASCII. "Abcdefghij" has ten letters, the longest name tried here that must be accepted.
  const char* names[] = {"Ana", " lead", "trail ", "a\\b=c#d", "\x84\x94\xE1x", "Abcdefghij", ""};
  for (const char* name : names) {
    WindowSettings s;
    s.last_name = name;
    std::vector<ConfigWarning> warnings;
    // Read over default settings, so the name can only have come through the text.
    WindowSettings back = parse_config(format_config(s), WindowSettings(), &warnings);
    EXPECT_TRUE(warnings.empty()) << name;
    EXPECT_EQ(back.last_name, name) << format_config(s);
  }
  // Names that must be refused: eleven letters, one more than the ten accepted above; an escape
  // with one hex digit instead of two; an escaped line feed; an unknown escape; and bytes beyond
  // ASCII written raw instead of escaped.
  struct Bad {
    const char* line;
  } bad[] = {{"last_name = Abcdefghijk"}, {"last_name = a\\x1"}, {"last_name = \\x0A"},
             {"last_name = \\q41"}, {"last_name = \xC3\xA9"}};
  for (const Bad& b : bad) {
    std::vector<ConfigWarning> warnings;
    WindowSettings s = parse_config(b.line, WindowSettings(), &warnings);
    // A refused name must leave nothing behind, not even the part before the fault, such as the
    // "a" of the second line.
    EXPECT_EQ(s.last_name, "") << b.line;
    EXPECT_EQ(warnings.size(), 1u) << b.line;
  }
}

}  // namespace
