// The main screen: its layout, the left panel, the game-over message and
// the redraw of the board area from the board array.
#pragma once

void ecran(void);
void cron(void);
void sfarsit(void);
void redraw_board(void);
void draw_grid(void);
