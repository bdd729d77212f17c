// SPDX-License-Identifier: MIT
// The mibo program: the game in a window, its files in the player's own
// data folder, its window settings from the options and the config file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/icon.h"
#include "app/script/state_dump.h"
#include "app/top_recordings.h"
#include "platform/backend.h"
#include "desktop/screen_png.h"
#include "desktop/options.h"
#include "recorder/recording.h"
#include "backend/sdl/sdl_backend.h"
#include "desktop/settings.h"
#include "desktop/userfiles.h"
#include "game/squares.h"
#include "state/globals.h"
#include "ui/main.h"

#include <sys/stat.h>
#include <unistd.h>

#if !defined(MIBO_EXE_TO_DATA) || !defined(MIBO_BUILD_DIR) || !defined(MIBO_SOURCE_TABLE)
#error "the build names the way to the shared data, the build folder and the source tree's table"
#endif

static void warn(const std::string& message) {
  std::fprintf(stderr, "mibo: %s\n", message.c_str());
}

// The config file's settings with the options over them. The file is
// written back only when an option changed what it holds, so a plain start
// never touches it; a file that cannot be read or written costs the
// settings, never the game.
static WindowSettings window_settings_for(const CommandLine& cl, const std::string& home) {
  WindowSettings from_file;
  std::string path = config_file_path(std::getenv("XDG_CONFIG_HOME"), home.c_str());
  if (path.empty()) {
    if (apply_options(from_file, cl) != from_file)
      warn("no home folder to keep the window settings in; they hold for this start only");
    return apply_options(from_file, cl);
  }
  std::string text, error;
  bool missing = false;
  if (read_text_file(path, &text, &missing, &error)) {
    std::vector<ConfigWarning> warnings;
    from_file = parse_config(text, from_file, &warnings);
    for (const ConfigWarning& w : warnings)
      warn(w.line == 0 ? path + ": " + w.message
                       : path + ":" + std::to_string(w.line) + ": " + w.message + " (line ignored)");
  } else if (!missing) {
    warn(error);
  }
  WindowSettings s = apply_options(from_file, cl);
  if (s != from_file && !save_text_file(path, format_config(s), &error)) warn(error);
  player_name_use(s.last_name);
  return s;
}

// The name the player entered in the Top 10 this time is kept in the config
// file for the next start, the file's other settings as they stand now.
static void keep_entered_name(const std::string& home) {
  std::string name;
  if (!player_name_entered(&name)) return;
  std::string path = config_file_path(std::getenv("XDG_CONFIG_HOME"), home.c_str());
  if (path.empty()) return;
  std::string text, error;
  bool missing = false;
  WindowSettings s;
  std::vector<ConfigWarning> warnings;
  if (read_text_file(path, &text, &missing, &error)) s = parse_config(text, s, &warnings);
  else if (!missing) return;  // a file that cannot be read is not replaced
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (s.last_name == name) return;
  s.last_name = name;
  if (!save_text_file(path, format_config(s), &error)) warn(error);
}

// The folder --record writes into must be there, and be a folder, before
// the game is played rather than after.
static bool record_folder_ok(const std::string& file, std::string* why) {
  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    *why = "--record " + file + ": " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = "--record " + file + ": " + dir + " is not a folder";
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    *why = "--record " + file + ": cannot write in " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (::lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *why = "--record " + file + " is a folder";
    return false;
  }
  return true;
}

// Makes and seeds the folder the game's files are read and written in,
// before the window opens. When it cannot be had or seeded the game still
// starts there, and finds no table, as it always has without one.
static void prepare_data_folder(const std::string& dir) {
  std::string error, used;
  if (!make_folder(dir, &error)) {
    warn("the data folder: " + error);
    return;
  }
  std::vector<std::string> tables = table_candidates(program_file(), MIBO_EXE_TO_DATA,
                                                     real_path(MIBO_BUILD_DIR), MIBO_SOURCE_TABLE);
  switch (seed_data_folder(dir, tables, &used, &error)) {
    case Seed::present:
    case Seed::copied: break;
    case Seed::no_table: warn("no Top 10 table to start " + dir + " with: " + error); break;
    case Seed::failed: warn(error); break;
  }
}

// MIBO_EXIT_SHOT and MIBO_EXIT_DUMP name a PNG file and a JSON file that
// get the picture and the game's state as the program ends: the tests
// compare them with the end of the game's replay.
static std::string exit_shot, exit_dump;
static void write_exit_outputs(void) {
  if (!exit_shot.empty() && !screen_png_write(exit_shot.c_str()))
    warn("cannot write the picture " + exit_shot);
  if (!exit_dump.empty() && !state_dump_write(exit_dump.c_str()))
    warn("cannot write the state " + exit_dump);
}

// A recorded game instead of the player's: saves go nowhere, and the
// player's files are only read where the recording says they were.
static int replay(const std::string& path) {
  Recording rec;
  std::string error;
  if (!recording_load(path.c_str(), &rec, &error)) {
    warn(error);
    return 2;
  }
  replay_on_diverge(warn);
  replay_start(rec, "");
  int status = mibo_main();
  std::string left = replay_finish();
  if (!left.empty()) {
    warn(left);
    return 2;
  }
  return status;
}

int main(int argc, char** argv) {
  CommandLine cl;
  std::string error;
  if (!parse_command_line(argc, argv, &cl, &error)) {
    std::fprintf(stderr, "mibo: %s\nTry 'mibo --help' for more information.\n", error.c_str());
    return 2;
  }
  if (cl.action == CommandLine::help || cl.action == CommandLine::version) {
    std::fputs((cl.action == CommandLine::help ? help_text() : version_text()).c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }

  if (cl.record && cl.replay) {
    std::fprintf(stderr, "mibo: --record and --replay do not go together\n");
    return 2;
  }
  if (cl.record && !record_folder_ok(*cl.record, &error)) {
    warn(error);
    return 2;
  }
  std::string home = home_folder();
  window_settings_use(window_settings_for(cl, home));
  window_icon_use({mibo_icon_argb, mibo_icon_size});
  std::string dir = cl.data_dir ? *cl.data_dir
                                : data_folder_path(std::getenv("XDG_DATA_HOME"), home.c_str());
  if (dir.empty()) {
    // The current folder is no one's data folder: the game stays out of it.
    warn("no home folder to keep the Top 10 in: set HOME, or name a folder with --data-dir");
    return 1;
  }
  prepare_data_folder(dir);
  files_folder(dir.c_str());

  platform_use(sdl_backend());
  mouse_keys_board(square_at, square_centre);
  mouse_keys_use(window_settings().mouse_keys);
  figure_marks = window_settings().marks;
  // A closed terminal or a logout ends the game through its Quit, as the
  // window's close button does.
  platform_catch_quit_signals();
  if (const char* shot = std::getenv("MIBO_EXIT_SHOT")) exit_shot = shot;
  if (const char* dump = std::getenv("MIBO_EXIT_DUMP")) exit_dump = dump;
  if (!exit_shot.empty() || !exit_dump.empty()) std::atexit(write_exit_outputs);
  if (cl.replay) return replay(*cl.replay);

  // Every game is recorded: the data folder keeps the last one, and the
  // ones that made the Top 10; --record keeps a copy where the player says.
  recording_start("window");
  if (cl.record && !recording_keep(*cl.record, &error)) {
    warn(error);
    return 2;
  }
  if (!recording_keep(dir + "/last.rec", &error)) warn(error);
  top_recordings_watch(dir);
  int status = mibo_main();
  keep_entered_name(home);
  return status;
}
