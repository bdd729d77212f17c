// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "clock/ceas.h"
struct time ttt, tt;
void ceas(int16_t, int16_t) {}
