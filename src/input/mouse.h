// SPDX-License-Identifier: MIT
// The game's own mouse procedures, on top of the mouse driver: every read
// of the driver goes into the globals xm, ym, buton, which the hit tests
// and the drawing bracket then use.
#pragma once
#include <cstdint>

// Driver function 3: the position and buttons into xm, ym, buton.
void read_mouse(void);
// apasat ("pressed"): 1 when the left button alone is down; refreshes xm,
// ym, buton.
int16_t apasat(void);
// The pointer's range over the whole screen: x 0..630, y 0..465.
void limit_mouse(void);
