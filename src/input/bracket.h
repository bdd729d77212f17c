// SPDX-License-Identifier: MIT
// The drawing bracket: every drawing made once the mouse is up reads the
// mouse state, hides the pointer, draws, shows the pointer and puts it back
// where it was read, so that motion during the drawing is undone. Brackets
// nest: the driver counts hides and shows.
#pragma once

void bracket_open(void);    // mouse state into xm, ym, buton; hide
void bracket_close(void);   // show; pointer back to (xm, ym)
