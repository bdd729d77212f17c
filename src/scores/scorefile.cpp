// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "scores/scorefile.h"
char nume[10][11];
int16_t pct[10];
int fisi(int16_t) { return 0; }
void iesit(int16_t) {}
