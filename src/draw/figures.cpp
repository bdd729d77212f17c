// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "draw/figures.h"
void tok(void) {}
void tokulet(int16_t, int16_t, int16_t) {}
void tokulet1(int16_t, int16_t) {}
