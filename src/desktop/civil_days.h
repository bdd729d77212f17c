// SPDX-License-Identifier: MIT
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar: the
// one count both the window and the headless machine turn a given start
// moment into.
#pragma once
#include <cstdint>

inline int64_t days_from_civil(int y, int mo, int d) {
  y -= mo <= 2 ? 1 : 0;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
