// The little mibos and the large figure.
#pragma once
#include <cstdint>

void tok(void);                                  // the large figure, left panel
void tokulet(int16_t c, int16_t x, int16_t y);   // board square, column x, row y from 1
void tokulet1(int16_t c, int16_t x);             // preview slot 1..3, only while next is 1
