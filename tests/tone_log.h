// SPDX-License-Identifier: MIT
// The speaker log read back as tones: when each started, its frequency and
// how long it sounded. Lone "nosound" lines (a beep with the sound off)
// are no tones.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backend/headless/headless.h"

struct Tone {
  long start_ms;
  int hz;
  long length_ms;   // -1 while still sounding at the end of the log
};

inline std::vector<Tone> tones_of(const std::vector<std::string>& log) {
  std::vector<Tone> out;
  for (const std::string& line : log) {
    long t = 0;
    int hz = 0;
    char word[16] = {0};
    if (std::sscanf(line.c_str(), "%ld %15s %d", &t, word, &hz) >= 2) {
      std::string w = word;
      if (w == "sound") {
        if (!out.empty() && out.back().length_ms < 0) out.back().length_ms = t - out.back().start_ms;
        out.push_back({t, hz, -1});
      } else if (w == "nosound" && !out.empty() && out.back().length_ms < 0) {
        out.back().length_ms = t - out.back().start_ms;
      }
    }
  }
  return out;
}

inline std::vector<Tone> tones(void) { return tones_of(headless_sound_log()); }

// The tones of one frequency only.
inline std::vector<Tone> tones_at(int hz) {
  std::vector<Tone> out;
  for (const Tone& t : tones())
    if (t.hz == hz) out.push_back(t);
  return out;
}

// Only the frequencies started, in order.
inline std::vector<int> started(void) {
  std::vector<int> out;
  for (const Tone& t : tones()) out.push_back(t.hz);
  return out;
}

inline int count_started(int hz) {
  int n = 0;
  for (const Tone& t : tones()) n += t.hz == hz;
  return n;
}
