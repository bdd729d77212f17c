// Line detection, scoring and spawning after a move.
#pragma once
#include <cstdint>

void punctaj(void);
void punctaj1(int16_t l);
