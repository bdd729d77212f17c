// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "game/path.h"
void joc(void) {}
int16_t joc1(int16_t, int16_t) { return 0; }
void fill(int16_t, int16_t, int16_t, int16_t) {}
void fill1(int16_t, int16_t, int16_t, int16_t) {}
