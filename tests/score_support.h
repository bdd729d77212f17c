// SPDX-License-Identifier: MIT
// Helpers of the score file suites: files as bytes, the table in memory, a
// folder of its own for every test, and a save made with a player's rights.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files_posix.h"
#include "scores/scorecodec.h"
#include "state/globals.h"
#include "support.h"

using Bytes = std::vector<uint8_t>;

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline Bytes read_bytes(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

inline void write_bytes(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!b.empty()) {
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
  }
  std::fclose(f);
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  while (struct dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      out.push_back(e->d_name);
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// The Top 10 as a value, to compare tables in memory and on disk.
struct Table {
  std::vector<std::string> names;
  std::vector<int16_t> scores;
  bool operator==(const Table& o) const { return names == o.names && scores == o.scores; }
};

inline std::ostream& operator<<(std::ostream& os, const Table& t) {
  for (size_t k = 0; k < t.names.size(); k++) os << "\n  '" << t.names[k] << "' " << t.scores[k];
  return os;
}

inline Table memory_table(void) {
  Table t;
  for (int k = 0; k < 10; k++) {
    t.names.push_back(std::string(nume[k], strnlen(nume[k], 10)));
    t.scores.push_back(pct[k]);
  }
  return t;
}

inline void set_table(const Table& t) {
  for (int k = 0; k < 10; k++) {
    std::memset(nume[k], 0, sizeof nume[k]);
    std::strncpy(nume[k], t.names[k].c_str(), 10);
    pct[k] = t.scores[k];
  }
}

// A table as its 153 bytes on disk.
inline Bytes encoded(const Table& t) {
  char names[10][11];
  int16_t scores[10];
  for (int k = 0; k < 10; k++) {
    std::memset(names[k], 0, sizeof names[k]);
    std::strncpy(names[k], t.names[k].c_str(), 10);
    scores[k] = t.scores[k];
  }
  unsigned char out[SCORE_FILE_SIZE];
  score_encode(names, scores, out);
  return Bytes(out, out + sizeof out);
}

// A name as the name editor leaves it: padded with blanks to 10.
inline std::string padded(const std::string& name) {
  std::string n = name.substr(0, 10);
  n.resize(10, ' ');
  return n;
}

// A new game's score put in a table as the Top-10 entry does: under every
// equal score, not at all when it does not beat the tenth.
inline Table entered(Table t, const std::string& name, int16_t score) {
  if (score <= t.scores[9]) return t;
  size_t p = 0;
  while (t.scores[p] >= score) p++;
  t.names.insert(t.names.begin() + (long)p, padded(name));
  t.scores.insert(t.scores.begin() + (long)p, score);
  t.names.pop_back();
  t.scores.pop_back();
  return t;
}

// The same in the table in memory; false when the score does not enter.
inline bool enter(const std::string& name, int16_t score) {
  Table before = memory_table();
  Table after = entered(before, name, score);
  set_table(after);
  return !(after == before);
}

// Ten entries "NAME0".."NAME9" with the scores given.
inline Table numbered(const std::string& name, const std::vector<int16_t>& scores) {
  Table t;
  for (int k = 0; k < 10; k++) {
    t.names.push_back(padded(name + std::to_string(k)));
    t.scores.push_back(scores[k]);
  }
  return t;
}

// Runs fn in a child process and gives its exit status (what fn returned),
// or -1 when the child did not exit by itself.
inline int in_child(const std::function<int()>& fn) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) _exit(fn());
  int st = 0;
  if (::waitpid(child, &st, 0) != child) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The user a test becomes to have a player's rights when it runs as root,
// which may write every file and every folder.
constexpr uid_t test_player = 65534;
constexpr int cannot_become_player = 125;

// fn in a child process with an ordinary player's rights: as root, the
// child becomes user and group 65534 (nobody) first.
inline int as_player(const std::function<int()>& fn) {
  return in_child([&]() {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(test_player) != 0 || ::setuid(test_player) != 0))
      return cannot_become_player;
    return fn();
  });
}

// Every test runs in a folder of its own: the game reads and writes
// "score.dat" in the current directory.
class ScoreFile : public ::testing::Test {
 protected:
  TempDir dir{TempDir::enter};
  void SetUp() override {
    fresh_machine();
    posix_write = ::write;
    posix_temp_suffix = default_suffix();
  }
  void TearDown() override {
    posix_write = ::write;
    posix_temp_suffix = default_suffix();
    // A folder closed to writing would keep its files from going with it.
    ::chmod(dir.path().c_str(), 0700);
  }
  // Opens the folder to the player; false when the player cannot reach it.
  bool open_to_player() {
    if (::chmod(dir.path().c_str(), 0777) != 0) return false;
    std::string path = dir.path();
    return as_player([&]() { return ::access(path.c_str(), W_OK | X_OK) == 0 ? 0 : 1; }) == 0;
  }

 private:
  // The random names the program starts with.
  using SuffixFn = void (*)(char[7]);
  static SuffixFn default_suffix() {
    static const SuffixFn original = posix_temp_suffix;
    return original;
  }
};

#define REQUIRE_PLAYER()                                                                   \
  do {                                                                                     \
    if (!open_to_player())                                                                 \
      GTEST_SKIP() << "the test folder cannot be opened to user " << test_player           \
                   << ", which the permission tests need when they run as root";           \
  } while (0)
