// SPDX-License-Identifier: MIT
// The end of a game.
#pragma once

// sfarsit ("end"): the game-over message for five seconds, then an empty
// board face for the new game that follows.
void sfarsit(void);
