// SPDX-License-Identifier: MIT
#include "controls/pointer_shape.h"

const char* const pointer_arrow[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
};
// Counted here because the header declares the array without a size, so other sources cannot use
// sizeof on it.
const int POINTER_ARROW_ROWS = (int)(sizeof pointer_arrow / sizeof pointer_arrow[0]);
