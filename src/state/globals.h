// SPDX-License-Identifier: MIT
// Every global variable of the game in one place: the board and its work
// arrays, the next colors, the game counters, the switches, the clock's
// seconds, the Top 10, the name buffer and the last mouse state. The game
// keeps all its state in these plain globals, as the original did; the
// procedures that own each group say so beside it.
//
// The continue flag `iesire` ("exit"): every polling loop of the game (the
// main loop, a selected figure, the Help, About and Top 10 windows, the name
// entry) runs while iesire is not 0. A loop ends itself by setting it to 0,
// and the procedure that ran the loop sets it back to 1 right after, so the
// loop it returns to carries on. Only Quit leaves it at 0, which ends the
// main loop and so the program.
#pragma once
#include <cstdint>

#include "platform/dos.h"

// ---- the board (path search, line check, new game) ----

// tabela ("table"): the board, [column i][row j], 0..8 each. -1 vacant,
// 0..6 a color, 7 white, 8 black, -3 visited by the path search running.
extern int16_t tabela[9][9];
// tabelb: removal marks of the line check, 0 or -2 (remove).
extern int16_t tabelb[9][9];
// tabelc: match scratch of the line check, 1 (matches) or -1.
extern int16_t tabelc[9][9];
// tab: the next three figures, as announced under "Next Colors".
extern int16_t tab[3];

// ---- the game counters ----

extern int16_t scor;       // scor ("score"): points of the current game
extern int16_t selectat;   // selectat ("selected"): 1 while a figure is selected
extern int16_t yyy;        // 1 once the path search has met its target
extern int16_t iesire;     // iesire ("exit"): the continue flag, see above
extern int16_t al;         // al (from "alb", white): countdown of refused whites
extern int16_t negr;       // negr (from "negru"): countdown of refused blacks
extern int16_t negru;      // negru ("black"): 1 while the game may still get its black figure
extern uint32_t q;         // the chronometer, in clock ticks (seconds of play)

// ---- the switches (sound and preview) ----

extern int16_t sunet;      // sunet ("sound"): 1 when the speaker sounds
extern int16_t next;       // next: 1 when the next colors are shown

// ---- the look of the figures ----

// figure_marks: true when every little figure carries the mark of its kind
// on its forehead, so that the kinds can be told apart without their
// colors. A choice of the player's, not of the game: the program sets it
// from its options before the game starts, and globals_start leaves it.
extern bool figure_marks;

// ---- the clock tick ----

// tt: the time of day at the last tick (only its second is compared);
// ttt: the time of day just read.
extern struct time ttt, tt;

// ---- the Top 10 ----

extern char nume[10][11];  // nume ("names"): ten names of 10 characters
extern int16_t pct[10];    // pct (from "puncte", points): their scores, best first
extern char bb[11];        // the name being typed in the name editor

// ---- the mouse ----

// The last mouse state read from the driver: position in screen pixels and
// the button bits (1 left, 2 right, 4 middle).
extern int16_t xm, ym, buton;   // buton ("button")

// Every global back to its value at program start. The program calls it
// first; tests call it for a fresh game.
void globals_start(void);
