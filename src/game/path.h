// Selecting a figure, the path search and the move.
#pragma once
#include <cstdint>

void joc(void);
int16_t joc1(int16_t x, int16_t y);
void fill(int16_t x, int16_t y, int16_t i, int16_t j);
void fill1(int16_t x, int16_t y, int16_t i, int16_t j);

// Watches the search square by square: fill calls it for every square it
// marks visited, fill1 once the cyan trace figure stands on the square
// (before its click). nullptr, the default, watches nothing.
extern void (*fill_visit_hook)(int16_t x, int16_t y);
