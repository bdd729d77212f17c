// The clock tick: chronometer, time of day, the large figure's eyes and the
// blink of a selected figure, once per second of the time of day.
#pragma once
#include <cstdint>
#include "platform/dos.h"

extern struct time ttt, tt;
void ceas(int16_t i, int16_t j);
