// A new game and the draw of the next colors.
#pragma once

void restart(void);
void draw_next_colors(void);
