// SPDX-License-Identifier: MIT
// The picture on the screen as a PNG file.
#pragma once

// The framebuffer (no pointer) as a 640 x 480 PNG in the game's palette.
bool screen_png_write(const char* path);
