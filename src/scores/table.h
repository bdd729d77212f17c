// SPDX-License-Identifier: MIT
// The Top 10 list as the Top 10 window and the new entry show it.
#pragma once

// The ten rows, in the current color: place (right-justified at x 360),
// name (from x 400) and score (right-justified at x 530), 15 pixels apart
// from y 150.
void top_rows(void);
