// A new game and the draw of the next colors.
#pragma once
#include <cstdint>

void restart(void);
void draw_next_colors(void);

// Where draw_next_colors takes its random numbers: dos::rand, unless a test
// feeds chosen values to watch the white and black countdowns.
extern int16_t (*next_color_rand)(void);
