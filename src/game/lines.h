// SPDX-License-Identifier: MIT
// Line detection, scoring and spawning after a move.
#pragma once
#include <cstdint>

// punctaj ("scoring"): after a move, the runs of five or more vanish and
// score; if none did, three figures from tab spawn, the next colors are
// drawn and the runs looked for again; with nothing removed and at most two
// vacant squares the game ends (sfarsit, restart).
void punctaj(void);
// punctaj1: marks in tabelb every run of five or more of color l (whites
// count as every color).
void punctaj1(int16_t l);
