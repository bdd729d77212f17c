// The board, its work arrays, the next colors and the game counters.
#pragma once
#include <cstdint>

// Squares are [column i][row j], 0..8 each. -1 vacant, 0..6 a color,
// 7 white, 8 black, -3 visited by the path search in progress.
extern int16_t tabela[9][9];
extern int16_t tabelb[9][9];   // removal marks: 0, or -2 to remove
extern int16_t tabelc[9][9];   // match scratch of the line check: 1 or -1
extern int16_t tab[3];         // the next three figures

extern int16_t scor;           // score of the current game
extern int16_t selectat;       // 1 while a figure is selected
extern int16_t yyy;            // 1 once the path search met its target
extern int16_t iesire;         // continue flag of the running polling loop
extern int16_t al;             // white countdown of the color draw
extern int16_t negr;           // black countdown of the color draw
extern int16_t negru;          // 1 while the game may still get its black figure
extern uint32_t q;             // chronometer seconds

// The drawing color of a piece code: 6 for 0, v + 8 otherwise (8 gives 16,
// which the graphics layer draws black).
int16_t figure_color(int16_t v);
// Paints square (i, j) empty: a light grey bar inside its grid lines.
void clear_square(int16_t i, int16_t j);
// Every game global back to its program-start value.
void board_reset(void);
