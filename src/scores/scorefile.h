// The Top 10 in "score.dat": a 3-byte signature and ten entries of a
// 10-character name and a 5-digit score, 153 bytes, every byte after the
// signature shifted left by one bit.
#pragma once
#include <cstdint>

// fisi (from "fisier", file): p 1 loads the table into nume and pct,
// anything else saves it. 0 done, 1 "cannot find" (the file cannot be
// opened or put in place), 2 "fault" (a bad signature on load, a failed
// write on save).
int fisi(int16_t p);
// iesit ("gone out"): the five-second error window for fisi's result p.
void iesit(int16_t p);
