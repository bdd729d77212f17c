// SPDX-License-Identifier: MIT
#include "scores/table.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "state/globals.h"

// Draws each row from nume and pct. Numbers are right-justified, then left justification is
// restored for the next name; the first name uses the setting found on entry.
void top_rows(void) {
  char number[16];
  for (int16_t k = 0; k < 10; k++) {
    int16_t y = 150 + 15 * k;
    char name[11];
    std::memcpy(name, nume[k], 10);
    name[10] = 0;
    outtextxy(400, y, name);
    settextjustify(2, 2);
    std::snprintf(number, sizeof number, "%d", pct[k]);
    outtextxy(530, y, number);
    std::snprintf(number, sizeof number, "%d", k + 1);
    outtextxy(360, y, number);
    settextjustify(0, 2);
  }
}
