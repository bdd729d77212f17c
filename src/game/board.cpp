/*
 * Keeps the board and counters as plain globals; board_reset() repeats their initial values, so
 * change both together.
 */
#include "game/board.h"

#include "platform/graphics.h"

int16_t tabela[9][9];
int16_t tabelb[9][9];
int16_t tabelc[9][9];
int16_t tab[3];

int16_t scor = 0;
int16_t selectat = 0;
int16_t yyy = 0;
int16_t iesire = 1;
int16_t al = 7;
int16_t negr = 50;
int16_t negru = 1;
uint32_t q = 0;

int16_t figure_color(int16_t v) {
  return v == 0 ? 6 : v + 8;
}

void clear_square(int16_t i, int16_t j) {
  setfillstyle(1, 7);
  // Squares repeat every 33 pixels: column 0 fills x 290 to 318, column 1 starts at 323.
  bar(33 * i + 290, 33 * j + 88, 33 * i + 318, 33 * j + 116);
}

void board_reset(void) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      // 0 is a brown figure, not a vacant square; restart() writes the -1s.
      tabela[i][j] = 0;
      tabelb[i][j] = 0;
      tabelc[i][j] = 0;
    }
  tab[0] = tab[1] = tab[2] = 0;
  scor = 0;
  selectat = 0;
  yyy = 0;
  iesire = 1;
  al = 7;
  negr = 50;
  negru = 1;
  q = 0;
}
