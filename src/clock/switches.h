// The beep, the sound switch and the preview switch.
#pragma once
#include <cstdint>

extern int16_t sunet;   // 1 sound on
extern int16_t next;    // 1 preview shown

void alarma(int16_t f, int16_t t);
void soun(void);
void nex(void);
