// SPDX-License-Identifier: MIT
// Shared test helpers: a fresh headless machine with every game global at
// its program-start value, and small ways of looking at the screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Headless backend restarted (virtual clock at start, or 1995-03-07
// 12:00:00), graphics opened, every global of the game back to its value at
// program start, sound log empty.
void fresh_machine(const char* start = nullptr);

// Pixels of color c in the box l..r x t..b (inclusive).
int count_color(int l, int t, int r, int b, int c);
// True when every pixel of the box has color c.
bool all_color(int l, int t, int r, int b, int c);
// A copy of the whole framebuffer, to compare before and after.
std::vector<uint8_t> screen_copy(void);
// Speaker events since the last fresh_machine() or clear.
std::vector<std::string> sound_log(void);

// A new empty folder of its own under $TMPDIR (or /tmp), removed with all it
// holds when the object goes. Entered, the test runs inside it until then:
// the game reads and writes "score.dat" in the current directory, and a test
// that stops half-way must still leave the next one where it started. The
// label, by default the running test's name, only helps to tell a folder
// left by a crashed run.
class TempDir {
 public:
  enum Mode { stay, enter };
  explicit TempDir(Mode mode = stay, const std::string& label = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string back_to_;   // empty unless entered
};
