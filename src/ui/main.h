// SPDX-License-Identifier: MIT
// Program start and the main loop.
#pragma once

// The program: start-up, the main loop, the end. Returns the exit status.
int mibo_main(void);
// detect_mouse: resets the mouse driver; without a mouse, the notice
// "You cannot play without mouse !" for five seconds.
void detect_mouse(void);
