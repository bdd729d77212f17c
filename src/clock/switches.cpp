// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "clock/switches.h"
int16_t sunet = 0;
int16_t next = 1;
void alarma(int16_t, int16_t) {}
void soun(void) {}
void nex(void) {}
