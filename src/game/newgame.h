// SPDX-License-Identifier: MIT
// A new game and the draw of the next colors.
#pragma once
#include <cstdint>

// restart: a new game. A score that beats the tenth first gets its Top-10
// entry (topn); then the board is emptied, five figures dealt and the next
// colors drawn.
void restart(void);
// draw_next_colors: three new colors into tab and the preview, whites and
// the black figure rationed by their countdowns al, negr and negru.
void draw_next_colors(void);

// Where draw_next_colors takes its random numbers: dos::rand, unless a test
// feeds chosen values to watch the white and black countdowns.
extern int16_t (*next_color_rand)(void);
