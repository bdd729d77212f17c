// SPDX-License-Identifier: MIT
// The window's icon, made at build time by mibo-icon from the game's own
// start screen (the large figure of the left panel), the same drawing as
// the desktop's icons.
#pragma once
#include <cstdint>

extern const int mibo_icon_size;
extern const uint32_t mibo_icon_argb[];
