// What a backend (window, headless, browser) provides to the services.
#pragma once
#include <cstdint>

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
};

void platform_use(Backend* b);
Backend* platform_backend(void);
