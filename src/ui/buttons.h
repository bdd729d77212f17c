// The eight push-buttons, raised and pressed.
#pragma once
#include <cstdint>

void but_w(void);              // Cancel
void but_wa(void);
void but_t(void);              // Top 10
void but_ta(void);
void but_g(int16_t i);         // bottom row: 1 Help, 2 About, 3 Sound, 4 Next, 5 Restart, 6 Quit
void but_g_ap(int16_t i);
