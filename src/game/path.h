// Selecting a figure, the path search and the move.
#pragma once
#include <cstdint>

void joc(void);
int16_t joc1(int16_t x, int16_t y);
void fill(int16_t x, int16_t y, int16_t i, int16_t j);
void fill1(int16_t x, int16_t y, int16_t i, int16_t j);
