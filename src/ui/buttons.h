// SPDX-License-Identifier: MIT
// The eight push-buttons, raised and pressed. "but" is a button; the
// pressed look is marked "a" or "_ap" (from "apasat", pressed).
#pragma once
#include <cstdint>

void but_w(void);              // Cancel of the windows, raised
void but_wa(void);             // Cancel, pressed
void but_t(void);              // Top 10, raised
void but_ta(void);             // Top 10, pressed
// The bottom row, raised: 1 Help, 2 About, 3 Sound,
// 4 Next, 5 Restart, 6 Quit.
void but_g(int16_t i);
void but_g_ap(int16_t i);      // the same, pressed
