// SPDX-License-Identifier: MIT
// The Help, About and Top 10 windows.
#pragma once
#include <cstdint>

// help: the Help window (y is not used); closes by Cancel or C.
void help(int16_t y);
// about: the About window; closes by Cancel or C.
void about(void);
// top: the Top 10 window; closes by Cancel or C.
void top(void);
