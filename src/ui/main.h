// Program start and the main loop.
#pragma once
#include <cstdint>

// The program: start-up, the main loop, the end. Returns the exit status.
int mibo_main(void);
// 1 when the left button alone is down; refreshes xm, ym, buton.
int16_t apasat(void);
void detect_mouse(void);
void limit_mouse(void);
