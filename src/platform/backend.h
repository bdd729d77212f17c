// SPDX-License-Identifier: MIT
// The backend side of the platform: what a backend (the window, the
// headless machine) provides to the services, and what the services give
// back to it. The game never includes this header; backends, the programs'
// entry points, the tools and the tests do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/pad_mouse.h"

enum class PollKind { mouse, keyboard, clock };

struct Backend {
  virtual ~Backend() {}
  // initgraph: false when no screen can be had; *err then names why.
  virtual bool open_screen(const char** err) = 0;
  virtual void close_screen() = 0;
  // Monotonic time since the backend started, in microseconds.
  virtual uint64_t now_us() = 0;
  // Block (or jump, on a virtual clock) until now_us() >= t, keeping alive.
  virtual void wait_until_us(uint64_t t) = 0;
  // Called by every polling service before it answers.
  virtual void poll(PollKind kind) = 0;
  // Local wall-clock time, milliseconds since 1970-01-01 00:00 local time.
  virtual int64_t wall_ms() = 0;
  // Speaker: hz > 0 starts a tone, 0 stops it.
  virtual void speaker(int hz) = 0;
  // Whether a mouse is attached (the reset of the driver asks).
  virtual bool has_mouse() = 0;
  // One key from the text console (after graphics failed); -1 at end of input.
  virtual int console_getch() = 0;
  // Text written to the console (cputs); it has gone to stdout already.
  virtual void console_text(const char* s) { (void)s; }
  // A quit signal has just been counted. Called from the signal handler:
  // it may do only what a handler may (write to a pipe, set a flag), so
  // that a backend asleep in its event wait can wake up to it.
  virtual void quit_signalled() {}
  // The files of the data folder (see files.h for the results). By default
  // they are the operating system's files, in the folder files_folder()
  // names.
  virtual int read_file(const char* name, unsigned char* buf, size_t cap, size_t* got);
  // fn is a file_update_fn.
  virtual int update_file(const char* name, size_t n,
                          void (*fn)(void* ctx, const unsigned char* current, size_t got,
                                     unsigned char* out),
                          void* ctx);
};

void platform_use(Backend* b);
Backend* platform_backend(void);

// ---- the screen ----

// The picture as it stands, and whether it changed since the last call of
// gfx_take_dirty().
const uint8_t* gfx_framebuffer(void);          // SCREEN_H rows of SCREEN_W bytes
bool gfx_take_dirty(void);
void gfx_reset(void);                          // black screen, start-up styles
extern const uint32_t gfx_palette[16];         // 0xRRGGBB of the 16 colors
extern const uint8_t gfx_font8x8[256][8];          // code page 437, top row first, bit 7 = left

// ---- the mouse and the keyboard ----

// The pointer as the player should see it.
bool pointer_visible(void);
int16_t pointer_x(void);
int16_t pointer_y(void);
// The pointer range the driver holds (for a backend confining the system pointer).
void pointer_range(int16_t* xmin, int16_t* xmax, int16_t* ymin, int16_t* ymax);

// Input arriving from the outside.
void input_mouse_at(int x, int y);               // absolute, screen pixels; the driver clamps
void input_buttons(int bits);
void input_key(uint16_t code);                   // scan code << 8 | character code
// A key with the modifiers held (KEYMOD_SHIFT, KEYMOD_CTRL of keys.h).
// With mouse keys on, a key they take moves the pointer or the button and
// never reaches the key queue: the result is then true. input_key is this
// with no modifiers.
bool input_key_mods(uint16_t code, unsigned mods);
// Mouse keys on or off (off at power-on): the numeric pad, Ctrl+arrows and
// Ctrl+Space drive the pointer, and the driver counts as present even with
// no pointing device attached.
void mouse_keys_use(bool on);
bool mouse_keys_used(void);
// The board mouse keys walk square by square, as the game lays it out
// (square_at and square_centre of game/squares.h): the square under a
// point, false off the board, and where a step to a square puts the
// pointer. Until a program hands it over, mouse keys step 8 pixels
// everywhere.
void mouse_keys_board(bool (*square_at)(int x, int y, int* i, int* j),
                      void (*centre)(int i, int j, int* x, int* y));
// Mouse keys have steps still waiting for the game's passes (a move or a
// click behind a click): a backend must not sleep between polls meanwhile.
bool mouse_keys_waiting(void);
// Game controllers (pad_mouse.h): one plugged in or pulled out, at any
// time. While one is in, the driver counts as present with no mouse, as
// with mouse keys. Its buttons and axes with the times they changed, on
// the backend's clock (now_us), which only go forward.
void input_pad_plugged(bool in);
void input_pad_button(mouse_keys::PadButton b, bool down, uint64_t at_us);
void input_pad_axis(mouse_keys::PadAxis a, int value, uint64_t at_us);
// When a held direction or a held Start acts next, for a backend that
// sleeps between polls: false when nothing is held that will.
bool pad_due(uint64_t* at_us);
// A request to end the program, as when the player closes the window.
void input_quit_request(void);
// The session is ending (a logout, the terminal closed): the game quits
// at once, its waits taking no time, and a name being asked (or asked by
// that Quit) stands as typed so far. Its quit requests count
// QUIT_REQUESTS_MAX from then on; the player's own count up to one less.
void input_session_end(void);
bool session_ending(void);
const int QUIT_REQUESTS_MAX = 1000;
// SIGINT becomes a request to end the program, as closing the window is,
// and SIGTERM and SIGHUP the session's end, instead of ending it on the
// spot, so that the game can quit as its Quit command does.
void platform_catch_quit_signals(void);
void input_reset(void);                          // the services as at power-on: no keys queued,
                                                 // driver as after a reset, rand() seed 1

// ---- files ----

// The folder the data files lie in; "" or nullptr is the current folder.
void files_folder(const char* dir);
// The name the player last entered (file_last_name), as the program keeps
// it between runs; and the one the player entered in this run, if any.
void player_name_use(const std::string& name);
bool player_name_entered(std::string* name);
