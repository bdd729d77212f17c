// SPDX-License-Identifier: MIT
// The Top 10 in "score.dat" (its bytes: scores/scorecodec.h).
#pragma once
#include <cstdint>

// fisi (from "fisier", file): p 1 loads the table into nume and pct,
// anything else saves it.
//
// Load: 0 done, 1 "cannot find" (the file cannot be opened), 2 "fault"
// (it does not start with the signature); the table is left as it was
// unless 0.
//
// Save: 0 done, 1 "cannot find" for every failure, as the original had.
// The save joins to the table on disk, as it stands at that moment, the
// entries made here since this program last loaded or saved it, each where
// the Top-10 entry would put it; another copy of the game saving meanwhile
// loses nothing. nume and pct then hold the table saved. A failed save
// leaves the file and the table in memory as they were.
int fisi(int16_t p);
// iesit ("gone out"): the five-second error window for fisi's result p.
void iesit(int16_t p);
