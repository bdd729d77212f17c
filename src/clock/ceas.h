// SPDX-License-Identifier: MIT
// The clock tick: chronometer, time of day, the large figure's eyes and the
// blink of a selected figure, once per second of the time of day.
#pragma once
#include <cstdint>

// ceas ("clock"): every polling loop calls it once a pass; it works only
// when the second of the time of day differs from tt's. (i, j) is the
// selected square, which blinks while selectat is 1.
void ceas(int16_t i, int16_t j);
