// SPDX-License-Identifier: MIT
// The window backend: the picture in a desktop window, the system's mouse
// and keyboard, the speaker through the sound card.
#pragma once

#include <cstdint>

struct Backend;

// The one window backend, ready for platform_use(). The window itself opens
// with initgraph and closes with closegraph.
Backend* sdl_backend(void);

// When the first picture with anything drawn on it reached the window, in
// ms after the program started; -1 while none has. For the benchmarks.
double sdl_first_picture_ms(void);

// When the first picture that then stood unchanged for STILL_PICTURE_MS or
// more reached the window (the start screen drawn whole, as the game then
// waits); -1 while none has. For the benchmarks.
const int STILL_PICTURE_MS = 50;
double sdl_first_still_picture_ms(void);

// The largest whole factor of the 640 x 480 picture whose window, with room
// for its frame and title bar, fits a desktop's usable area of W x H; 1
// when not even twice fits.
int sdl_fitting_scale(int usable_w, int usable_h);

// For the tests, MIBO_START="YYYY-MM-DD HH:MM:SS" gives the window a fixed
// start: its clock shows that moment as the program starts and runs on at
// the real pace, so the game deals the board the headless machine deals
// from the same --start. "YYYY-MM-DD HH:MM:SS@UNIX_SECONDS[.FRACTION]"
// ties the moment to the system's real time instead (`date +%s.%N`), so a
// test can time its input from the same origin. Reads S; false when it is
// neither (*WALL_MS: the moment as local ms since 1970; *ANCHOR_US: the
// real time, us since 1970; *FROM_START: no anchor was given).
bool sdl_parse_fixed_start(const char* s, int64_t* wall_ms, int64_t* anchor_us, bool* from_start);
