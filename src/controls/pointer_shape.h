// SPDX-License-Identifier: MIT
// The game's own pointer, drawn by the backends over the picture: an arrow
// with its tip at the pointer's position.
#pragma once

// One string a row, top first: 'X' black outline, '.' white, ' ' (or the
// end of the row) the picture shows through.
extern const char* const pointer_arrow[];
extern const int POINTER_ARROW_ROWS;
