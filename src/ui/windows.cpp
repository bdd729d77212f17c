// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "ui/windows.h"
void help(int16_t) {}
void about(void) {}
void top(void) {}
void top_rows(void) {}
