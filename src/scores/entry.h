// SPDX-License-Identifier: MIT
// The Top-10 entry: Quit, the new entry and the name editor.
#pragma once
#include <cstdint>

// iesiree (from "iesire", exit): the Quit command. A score that beats the
// tenth gets its entry first; then iesire is left at 0, ending the program.
void iesiree(void);
// topn: a new entry at place p (0..9): the Top 10 window, the name typed
// into bb, the table saved.
void topn(int16_t p);
// intro ("input"): the name editor in the box x1..x2 x y1..y2 of
// background cul, for at most nr characters; the name ends in bb, padded
// with spaces to ten.
void intro(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t nr, int16_t cul);
