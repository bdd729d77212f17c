// PLACEHOLDER: scaffolding so the tree links; replaced by the real unit.
#include "draw/screen.h"
void ecran(void) {}
void cron(void) {}
void sfarsit(void) {}
void redraw_board(void) {}
void draw_grid(void) {}
