// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "scores/entry.h"
char bb[11];
void iesiree(void) {}
void topn(int16_t) {}
void intro(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
