// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "game/newgame.h"
void restart(void) {}
void draw_next_colors(void) {}
