// The window backend: the picture in a desktop window, the system's mouse
// and keyboard, the speaker through the sound card.
#pragma once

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
