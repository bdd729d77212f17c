// SPDX-License-Identifier: MIT
// The machine services the game polls: the mouse driver, the BIOS keyboard
// and real-time clock, the time of day, the speaker, waits and random
// numbers. Every polling service also keeps the window (or the virtual
// clock) going, so the game's busy loops stay responsive.
#pragma once
#include <cstdint>

// The time of day as the DOS call gives it, in this byte order.
struct time {
  unsigned char ti_min;
  unsigned char ti_hour;
  unsigned char ti_hund;
  unsigned char ti_sec;
};

namespace dos {

// Mouse driver, by function number.
int16_t mouse_reset(void);                       // 0: nonzero when a mouse is present; pointer hidden
void mouse_show(void);                           // 1
void mouse_hide(void);                           // 2 (shows and hides nest)
// 3: position in screen pixels and the button bits (1 left, 2 right, 4 middle)
void mouse_read(int16_t* x, int16_t* y, int16_t* buttons);
void mouse_move(int16_t x, int16_t y);           // 4: set pointer position
void mouse_xrange(int16_t min, int16_t max);     // 7
void mouse_yrange(int16_t min, int16_t max);     // 8

// Requests from outside to end the program: the window closed, SIGTERM,
// SIGHUP or SIGINT. How many have come since the start.
int16_t quit_requests(void);

// BIOS keyboard.
int16_t kb_check(void);                          // 11h: nonzero when a key waits; removes nothing
uint16_t kb_read(void);                          // 10h: scan code << 8 | character code

// Clocks.
void rtc_time(uint8_t* hour, uint8_t* min, uint8_t* sec);      // BCD bytes
void rtc_date(uint8_t* year, uint8_t* month, uint8_t* day);    // BCD, year of the century
void gettime(struct time* t);                    // DOS time of day
void randomize(void);                            // seed rand() from the time in seconds
int16_t rand(void);                              // 0..32767

// Speaker and waits.
void sound(int16_t hz);                          // a tone until nosound
void nosound(void);                              // the speaker silent
void delay(int16_t ms);                          // a busy wait: nothing is polled
void sleep(int16_t seconds);                     // the same, in seconds
int getch(void);                                 // one key from the text console
void cputs(const char* s);                       // text to the console (before graphics)

}  // namespace dos
