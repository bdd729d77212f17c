// SPDX-License-Identifier: MIT
// Ways of looking at the game while it runs, for the clock, score file,
// name entry and window tests: texts read back glyph by glyph, and the
// screen caught at the waits the game makes. The tones are in tone_log.h.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "support.h"

// True when `text` stands at (x, y) in the 8 x 8 font: every glyph pixel in
// color fg and, when bg >= 0, every other pixel of its cells in bg.
inline bool text_at(const std::vector<uint8_t>& screen, int x, int y, const char* text,
                    int fg, int bg = -1) {
  for (int n = 0; text[n] != 0; n++) {
    unsigned char ch = (unsigned char)text[n];
    for (int r = 0; r < 8; r++)
      for (int b = 0; b < 8; b++) {
        int px = x + 8 * n + b, py = y + r;
        int got = screen[py * SCREEN_W + px];
        bool ink = (gfx_font8x8[ch][r] & (0x80 >> b)) != 0;
        if (ink && got != fg) return false;
        if (!ink && bg >= 0 && got != bg) return false;
      }
  }
  return true;
}

inline bool text_at(int x, int y, const char* text, int fg, int bg = -1) {
  return text_at(screen_copy(), x, y, text, fg, bg);
}

// The same, right-justified: the text ends just left of x.
inline bool text_right_of(const std::vector<uint8_t>& screen, int x, int y,
                          const char* text, int fg, int bg = -1) {
  return text_at(screen, x - 8 * (int)std::strlen(text), y, text, fg, bg);
}

inline int pixel(const std::vector<uint8_t>& screen, int x, int y) {
  return screen[y * SCREEN_W + x];
}

// Passes everything to the backend it wraps and calls `on_wait` at the
// start of every wait (a delay, a sleep, a tone) with the virtual time in
// ms and the length of the wait in ms, before the time passes.
struct WaitSpy : Backend {
  Backend* inner;
  std::function<void(uint64_t now_ms, uint64_t len_ms)> on_wait;
  explicit WaitSpy(Backend* b) : inner(b) {}
  bool open_screen(const char** err) override { return inner->open_screen(err); }
  void close_screen() override { inner->close_screen(); }
  uint64_t now_us() override { return inner->now_us(); }
  void wait_until_us(uint64_t t) override {
    uint64_t now = inner->now_us();
    if (on_wait && t > now) on_wait(now / 1000, (t - now + 500) / 1000);
    inner->wait_until_us(t);
  }
  void poll(PollKind k) override { inner->poll(k); }
  int64_t wall_ms() override { return inner->wall_ms(); }
  void speaker(int hz) override { inner->speaker(hz); }
  bool has_mouse() override { return inner->has_mouse(); }
  int console_getch() override { return inner->console_getch(); }
};
