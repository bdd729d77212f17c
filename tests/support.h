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
// A new empty folder under the build's temporary space.
std::string temp_dir(const std::string& name);
