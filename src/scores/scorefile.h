// The Top 10 in memory and in "score.dat".
#pragma once
#include <cstdint>

extern char nume[10][11];
extern int16_t pct[10];

int fisi(int16_t p);      // 1 load; anything else save. 0 done, 1 cannot open, 2 faulty
void iesit(int16_t p);    // the 5-second error window
