// SPDX-License-Identifier: MIT
// The window's settings as the player chose them, by option or in the
// config file, for the window backend to take when it opens its window.
// The game never includes this header; the headless backend has no use for
// it. The game's own switches (Sound, Next) are not here: each start has
// them as the game always started them.
#pragma once
#include <cstdint>
#include <string>

struct WindowSettings {
  // true: the window opens in full screen, at the desktop's resolution,
  // the picture scaled by the largest whole factor that fits and centred
  // on black. Alt+Enter still switches, for this run only.
  bool fullscreen = false;
  // 0: the window takes the largest whole factor of 640 x 480 that fits
  // the desktop, as it always has. 1..scale_max: the window opens at
  // 640*scale x 480*scale, and goes back to that size on leaving full
  // screen. The player may still resize it.
  int scale = 0;
  // The speaker's loudness in percent of the full tone: 0 silent,
  // 100 as loud as the backend plays it by default. Tones keep their
  // lengths whatever the volume; the game's Sound switch is separate.
  int volume = 100;
  // true: mouse keys, the pointer and its left button driven from the
  // numeric pad (and Ctrl with the arrows and the space bar); the driver
  // then counts as present with no mouse at all. Off: the pad's keys reach
  // the game as they always did.
  bool mouse_keys = false;
  // The name the player last entered in the Top 10 (at most 10 bytes,
  // code page 437), kept for an entry that a logout cuts short.
  std::string last_name;
  // true: every little figure carries the mark of its kind, so that the
  // kinds can be told apart without their colors. Not the window's own
  // business: the entry point hands it to the game's drawing.
  bool marks = false;

  static constexpr int scale_max = 8;
  static constexpr int volume_max = 100;

  bool operator==(const WindowSettings& o) const {
    return fullscreen == o.fullscreen && scale == o.scale && volume == o.volume &&
           mouse_keys == o.mouse_keys && last_name == o.last_name && marks == o.marks;
  }
  bool operator!=(const WindowSettings& o) const { return !(*this == o); }
};

// The window's icon: size x size pixels, 0xAARRGGBB, rows top first. None
// (the desktop's default) until the entry point names one.
struct WindowIcon {
  const uint32_t* argb = nullptr;
  int size = 0;
};

// The settings of this run: set once by the program's entry point before
// the window opens; the defaults above until then.
void window_settings_use(const WindowSettings& s);
const WindowSettings& window_settings(void);
void window_icon_use(const WindowIcon& icon);
const WindowIcon& window_icon(void);
