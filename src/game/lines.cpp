// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "game/lines.h"
void punctaj(void) {}
void punctaj1(int16_t) {}
