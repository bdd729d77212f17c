// SPDX-License-Identifier: MIT
// The beep and the two switches of the left panel: Sound and Next.
#pragma once
#include <cstdint>

// alarma ("alarm"): the only sound of the game, f Hz for t ms; with the
// sound off a silent pause of the same length, so the game keeps its pace.
void alarma(int16_t f, int16_t t);
// soun: the Sound switch; turns sunet over and draws or clears the note.
void soun(void);
// nex: the Next switch; turns next over and shows or clears the preview.
void nex(void);
