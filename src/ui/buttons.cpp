// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "ui/buttons.h"
void but_w(void) {}
void but_wa(void) {}
void but_t(void) {}
void but_ta(void) {}
void but_g(int16_t) {}
void but_g_ap(int16_t) {}
