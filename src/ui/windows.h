// The Help, About and Top 10 windows.
#pragma once
#include <cstdint>

void help(int16_t y);
void about(void);
void top(void);
// The ten rows of the Top 10 list in the current color (shared with the
// Top-10 entry).
void top_rows(void);
