// SPDX-License-Identifier: MIT
// The player's own files on a POSIX desktop: the data folder the game's
// files live in (its Top 10), seeded from the table that comes with the
// game, and the config file of the window settings. For the mibo program's
// entry point and the tests; the game knows only files_folder()'s folder.
#pragma once
#include <string>
#include <vector>

// The folders by the XDG base directory rules: $XDG_DATA_HOME/mibo, or
// HOME/.local/share/mibo when XDG_DATA_HOME is unset, empty or not an
// absolute path; $XDG_CONFIG_HOME/mibo/mibo.conf, or
// HOME/.config/mibo/mibo.conf likewise. "" when HOME is needed and is not
// absolute either. Either argument may be null.
std::string data_folder_path(const char* xdg_data_home, const char* home);
std::string config_file_path(const char* xdg_config_home, const char* home);

// The player's home folder: $HOME when it is absolute, else the one the
// password database gives; "" when neither has one.
std::string home_folder(void);

// The running program's own file, symbolic links resolved; "" when the
// system does not say.
std::string program_file(void);
// The path with symbolic links, "." and ".." resolved, or "" when it
// cannot be (it does not exist, say).
std::string real_path(const std::string& path);

// Where the table that comes with the game may lie, in the order to try:
// beside the program as installed (its folder, then exe_to_data, which is
// the way from the programs' folder to the game's shared data folder);
// then, only for a program that runs from its build folder, the source
// tree's table. exe and build_dir are real paths.
std::vector<std::string> table_candidates(const std::string& exe, const std::string& exe_to_data,
                                          const std::string& build_dir,
                                          const std::string& source_table);

// Makes the folder with every missing folder above it, each private to the
// player (mode 0700, as the XDG rules ask), unless it is there. false, with
// *error saying why, when it cannot be had or is not a folder.
bool make_folder(const std::string& dir, std::string* error);

// The file the game keeps its Top 10 in.
extern const char score_file_name[];

enum class Seed {
  present,    // the folder held a score file already: nothing changed
  copied,     // the first table of the candidates that could be read is there now
  no_table,   // no candidate could be read: the folder is as it was
  failed,     // the copy could not be made: the folder is as it was
};
// Puts a copy of the shipped table into dir when dir holds no score file.
// The copy appears whole or not at all, and never replaces a score file
// that another start of the game put there meanwhile. *used names the table
// copied; *error says why for no_table and failed.
// The shipped table is 153 bytes; a candidate longer than this is refused.
const size_t SEED_MAX = 64 * 1024;
Seed seed_data_folder(const std::string& dir, const std::vector<std::string>& candidates,
                      std::string* used, std::string* error);

// The whole of a small text file, a regular file of at most TEXT_FILE_MAX
// bytes (a pipe or a device is not read at all). false when it cannot be
// read; *missing then tells whether it is simply not there, *error says
// why otherwise.
const size_t TEXT_FILE_MAX = 64 * 1024;
bool read_text_file(const std::string& path, std::string* text, bool* missing, std::string* error);
// Replaces the file by text, making its folder as make_folder() does,
// through the platform's safe save (posix_save_file): the file is always
// either the old or the new one, a link stays a link to the file now
// updated, the mode and group are kept. false, with *error, when that
// fails (the old file is kept).
bool save_text_file(const std::string& path, const std::string& text, std::string* error);
