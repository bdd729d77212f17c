// The Top-10 entry: Quit, the new entry and the name editor.
#pragma once
#include <cstdint>

extern char bb[11];

void iesiree(void);
void topn(int16_t p);
void intro(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t nr, int16_t cul);
