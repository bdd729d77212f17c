// SPDX-License-Identifier: MIT
// The main screen: its whole layout and the left panel.
#pragma once

// ecran ("screen"): the whole screen as at start, with the first game on
// the board (through restart) and the sound switched on.
void ecran(void);
// cron: the left panel's sunk fields, labels and the date, read once.
void cron(void);
