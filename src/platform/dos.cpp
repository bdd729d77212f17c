// SPDX-License-Identifier: MIT
// The machine services on top of whichever backend runs: a mouse driver
// with its ranges and counted pointer, the BIOS key queue, the clocks, the
// speaker and the run-time library's waits and random numbers.
#include "platform/dos.h"

#include <signal.h>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/backend.h"
#include "platform/files_posix.h"
#include "controls/key_pointer.h"
#include "controls/mouse_keys.h"
#include "recorder/recording.h"
#include "controls/pad_mouse.h"

static Backend* backend = nullptr;

static uint64_t backend_now_us(void) { return backend->now_us(); }
static void backend_wait_until_us(uint64_t t) { backend->wait_until_us(t); }
static int64_t backend_wall_ms(void) { return backend->wall_ms(); }

// Before a replay ends the program: the screen closed, as the game's own
// end closes it, so the backend's threads are joined before exit().
static void backend_shut(void) {
  if (backend) backend->close_screen();
}

void platform_use(Backend* b) {
  backend = b;
  RecordingClock clock;
  if (b) clock = RecordingClock{backend_now_us, backend_wait_until_us, backend_wall_ms};
  recording_use_clock(clock);
  RecordingPlatform platform;
  platform.shut = b ? backend_shut : nullptr;
  platform.save = posix_save_file;
  platform.open_replacement = posix_open_replacement;
  recording_use_platform(platform);
}
Backend* platform_backend(void) { return backend; }

namespace {

// The driver's own view of the mouse. The pointer is shown while `shown`
// is 0; a reset leaves it at -1, every hide counts it further down and a
// show counts it back up, never above 0.
struct MouseDriver {
  int16_t x = 320, y = 240;
  int16_t xmin = 0, xmax = 639, ymin = 0, ymax = 479;
  int shown = -1;
  int buttons = 0;          // as the hardware has them
  bool reset_failed = false;
};

MouseDriver mouse;
const size_t BIOS_KEYS = 15;
std::deque<uint16_t> keys;
uint32_t rand_seed = 1;
// Mouse keys, when the player asked for them: the keys they take drive the
// pointer and the left button instead of reaching the key queue.
bool mouse_keys_on = false;
mouse_keys::KeyMouse key_mouse;
mouse_keys::KeyPointer key_pointer;
// Game controllers plugged in: while there is one, it drives the pointer
// through the same keys, and the driver counts as present.
int pads_plugged = 0;
mouse_keys::PadMouse pad_mouse;
// What the controller does to the pointer while the game draws with the
// pointer hidden waits here: a drawing puts the pointer back where it was
// read before it (bracket.h), which would undo a step made during it, and
// a step is a keystroke, not lost as a mouse's motion is. Done in its
// order once the pointer shows and has been put back.
std::deque<mouse_keys::PadOut> pad_held;
constexpr size_t PAD_HELD_MAX = 32;
// The game's hides not yet shown again (a reset's hidden pointer is none).
int game_hides = 0;

bool pointer_keys_on(void) { return mouse_keys_on || pads_plugged > 0; }
int16_t quit_asked = 0;
volatile sig_atomic_t quit_signals = 0;
// The session is ending (SIGTERM, SIGHUP): the program has a second or so.
volatile sig_atomic_t session_end = 0;

void on_quit_signal(int sig) {
  if (sig == SIGTERM || sig == SIGHUP)
    session_end = 1;
  else if (quit_signals < 1000)
    quit_signals = quit_signals + 1;
  if (backend) backend->quit_signalled();
}

int16_t clamp16(int v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return (int16_t)v;
}

void keep_inside(void) {
  mouse.x = clamp16(mouse.x, mouse.xmin, mouse.xmax);
  mouse.y = clamp16(mouse.y, mouse.ymin, mouse.ymax);
}

void key_pointer_to(int x, int y) { input_mouse_at(x, y); }

void mouse_power_on(void) {
  mouse.x = 320;
  mouse.y = 240;
  mouse.xmin = 0;
  mouse.xmax = 639;
  mouse.ymin = 0;
  mouse.ymax = 479;
  mouse.shown = -1;
  game_hides = 0;
  pad_held.clear();
  key_mouse.reset();
  key_pointer.reset();
}

[[gnu::noinline]] void pointer_recorded(void);
inline void pointer_sync(void) {
  if (recording_active() || replay_active()) pointer_recorded();
}
bool pointer_key(uint16_t code, unsigned mods);

void pad_carry_out(const std::vector<mouse_keys::PadOut>& out);
void pad_release_held(void);

// What a held direction or a held Start does as time goes by: looked at
// in every poll, gone through only while a controller is plugged in.
[[gnu::noinline]] void pad_held(void);
inline void pad_advance(void) {
  if (pads_plugged > 0 && backend) pad_held();
}
void pad_held(void) {
  pad_release_held();
  std::vector<mouse_keys::PadOut> out;
  pad_mouse.advance(backend->now_us(), &out);
  pad_carry_out(out);
}

[[gnu::always_inline]] inline void poll(PollKind kind) {
  if (backend) backend->poll(kind);
  pad_advance();
  pointer_sync();
}

void wait_us(uint64_t us) {
  // Once the session is ending the game's waits take no time: its Quit and
  // its last save come at once.
  if (backend && !session_end) backend->wait_until_us(backend->now_us() + us);
  pad_advance();
  if (pointer_keys_on()) key_pointer.waited(key_pointer_to);
  pointer_sync();
}

// The local date and time the wall clock stands at.
struct Civil {
  int year, month, day, hour, minute, second, hundredths;
};

// The date of a day since 1970-01-01, kept for the day last asked: the
// clock is read many times a second, and the date seldom changes.
struct CivilDate {
  int64_t days = INT64_MIN;
  int year = 0, month = 0, day = 0;
};
CivilDate civil_date;

Civil civil_at(int64_t ms) {
  int64_t days = ms / 86400000;
  int64_t in_day = ms % 86400000;
  if (in_day < 0) {
    in_day += 86400000;
    days -= 1;
  }
  Civil c;
  c.hour = (int)(in_day / 3600000);
  c.minute = (int)(in_day / 60000 % 60);
  c.second = (int)(in_day / 1000 % 60);
  c.hundredths = (int)(in_day % 1000 / 10);
  if (days == civil_date.days) {
    c.year = civil_date.year;
    c.month = civil_date.month;
    c.day = civil_date.day;
    return c;
  }
  // Days since 1970-01-01 to a Gregorian date (era arithmetic, valid for
  // every date the clock can show).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  c.day = (int)(doy - (153 * mp + 2) / 5 + 1);
  c.month = (int)(mp < 10 ? mp + 3 : mp - 9);
  c.year = (int)(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  civil_date.days = days;
  civil_date.year = c.year;
  civil_date.month = c.month;
  civil_date.day = c.day;
  return c;
}

uint8_t bcd(int v) { return (uint8_t)((v / 10) << 4 | (v % 10)); }

// The wall clock as a clock service reads it, in its unit (10 ms for the
// time of day, 1000 ms for the others): recorded while recording, the
// recording's reading while replaying.
int64_t clock_ms(Service s, int64_t unit) {
  int64_t v[3] = {0, 0, 0};
  if (replay_active()) {
    replay_take(s, v);
    return v[0] * unit;
  }
  int64_t ms = backend ? backend->wall_ms() : 0;
  v[0] = ms / unit - ((ms % unit != 0 && ms < 0) ? 1 : 0);
  if (recording_active()) recording_note(s, v);
  return v[0] * unit;
}

// Where the pointer is, after every poll and wait (the moments input comes
// in, by the hand or by mouse keys): recorded like an answer, so that a
// replay shows the pointer where the player saw it between the game's reads.
void pointer_recorded(void) {
  int64_t v[3] = {mouse.x, mouse.y, 0};
  if (replay_active()) {
    replay_take(Service::pointer, v);
    mouse.x = (int16_t)v[0];
    mouse.y = (int16_t)v[1];
  } else {
    recording_note(Service::pointer, v);
  }
}

// One number answered by a service, recorded or replayed.
int64_t answer(Service s, int64_t value) {
  int64_t v[3] = {value, 0, 0};
  if (replay_active()) replay_take(s, v);
  else if (recording_active()) recording_note(s, v);
  return v[0];
}

}  // namespace

namespace dos {

int16_t mouse_reset(void) {
  mouse_power_on();
  // Mouse keys are a mouse driver of their own, present with or without a
  // pointing device.
  bool present = (backend && backend->has_mouse()) || pointer_keys_on();
  present = answer(Service::mouse_reset, present ? 1 : 0) != 0;
  mouse.reset_failed = !present;
  return present ? -1 : 0;
}

void mouse_show(void) {
  if (mouse.shown < 0) mouse.shown++;
  if (game_hides > 0) game_hides--;
}

void mouse_hide(void) {
  mouse.shown--;
  if (game_hides < 1000) game_hides++;
  if (pointer_keys_on()) key_pointer.hidden();
}

[[gnu::noinline]] static void mouse_read_recorded(int16_t* x, int16_t* y, int16_t* buttons);

void mouse_read(int16_t* x, int16_t* y, int16_t* buttons) {
  poll(PollKind::mouse);
  // The left button as mouse keys have it for this read (key_pointer.h).
  int keyed = pointer_keys_on() && !mouse.reset_failed ? key_pointer.read() : 0;
  *x = mouse.x;
  *y = mouse.y;
  // Without a mouse nothing can press a button, whatever reaches the driver.
  bool live = !mouse.reset_failed && backend && backend->has_mouse();
  int bits = live ? (mouse.buttons & 7) : 0;
  bits |= keyed;
  *buttons = (int16_t)bits;
  if (replay_active() || recording_active()) mouse_read_recorded(x, y, buttons);
}

// A mouse read's answer recorded, or the recorded one replayed: apart from
// the read itself, which an idle game makes tens of thousands of times a
// second with neither on.
static void mouse_read_recorded(int16_t* x, int16_t* y, int16_t* buttons) {
  int64_t v[3] = {*x, *y, *buttons};
  if (replay_active()) {
    replay_take(Service::mouse_read, v);
    // The pointer shows where the recorded game had it.
    mouse.x = *x = (int16_t)v[0];
    mouse.y = *y = (int16_t)v[1];
    *buttons = (int16_t)v[2];
  } else {
    recording_note(Service::mouse_read, v);
  }
}

void mouse_move(int16_t x, int16_t y) {
  mouse.x = x;
  mouse.y = y;
  keep_inside();
  pad_release_held();
}

// The driver takes a range given the wrong way round as meant.
static void in_order(int16_t& min, int16_t& max) {
  if (min > max) {
    int16_t t = min;
    min = max;
    max = t;
  }
}

void mouse_xrange(int16_t min, int16_t max) {
  in_order(min, max);
  mouse.xmin = min;
  mouse.xmax = max;
  keep_inside();
}

void mouse_yrange(int16_t min, int16_t max) {
  in_order(min, max);
  mouse.ymin = min;
  mouse.ymax = max;
  keep_inside();
}


int16_t quit_requests(void) {
  if (replay_active() && (quit_signals > 0 || session_end)) replay_input_quit();
  // The session's end is as many requests as there can be: every loop of
  // the game that asks ends, the name entry with the name as it stands.
  // The player's own requests count up to one less.
  int total = quit_asked + (int)quit_signals;
  if (total > QUIT_REQUESTS_MAX - 1) total = QUIT_REQUESTS_MAX - 1;
  if (session_end) total = QUIT_REQUESTS_MAX;
  return (int16_t)answer(Service::quit_requests, total);
}

int16_t kb_check(void) {
  poll(PollKind::keyboard);
  return (int16_t)answer(Service::kb_check, keys.empty() ? 0 : 1);
}

uint16_t kb_read(void) {
  // The game reads only after a check found a key; should one ever read an
  // empty queue, it waits for a key as the BIOS does.
  if (replay_active()) return (uint16_t)answer(Service::kb_read, 0);
  while (keys.empty()) poll(PollKind::keyboard);
  uint16_t k = keys.front();
  keys.pop_front();
  return (uint16_t)answer(Service::kb_read, k);
}

void rtc_time(uint8_t* hour, uint8_t* min, uint8_t* sec) {
  Civil c = civil_at(clock_ms(Service::rtc_time, 1000));
  *hour = bcd(c.hour);
  *min = bcd(c.minute);
  *sec = bcd(c.second);
}

void rtc_date(uint8_t* year, uint8_t* month, uint8_t* day) {
  Civil c = civil_at(clock_ms(Service::rtc_date, 1000));
  int y = c.year % 100;
  if (y < 0) y += 100;
  *year = bcd(y);
  *month = bcd(c.month);
  *day = bcd(c.day);
}

void gettime(struct time* t) {
  poll(PollKind::clock);
  if (pointer_keys_on()) key_pointer.clock_read(key_pointer_to);
  // Whether mouse keys are on or not, so that a replay with or without
  // them reads the same calls.
  pointer_sync();
  Civil c = civil_at(clock_ms(Service::gettime, 10));
  t->ti_min = (unsigned char)c.minute;
  t->ti_hour = (unsigned char)c.hour;
  t->ti_hund = (unsigned char)c.hundredths;
  t->ti_sec = (unsigned char)c.second;
}

void randomize(void) {
  int64_t s = clock_ms(Service::randomize, 1000) / 1000;
  rand_seed = (uint32_t)(s & 0xFFFF);
}

int16_t rand(void) {
  rand_seed = rand_seed * 22695477u + 1u;
  return (int16_t)((rand_seed >> 16) & 0x7FFF);
}

// The tones are no input, but a replay that asks for other tones than the
// recording has gone astray: they are recorded as a check.
void sound(int16_t hz) {
  answer(Service::speaker, hz > 0 ? hz : 0);
  if (backend) backend->speaker(hz > 0 ? hz : 0);
}

void nosound(void) {
  answer(Service::speaker, 0);
  if (backend) backend->speaker(0);
}

void delay(int16_t ms) {
  if (ms > 0) wait_us((uint64_t)ms * 1000);
}

void sleep(int16_t seconds) {
  if (seconds > 0) wait_us((uint64_t)seconds * 1000000);
}

int getch(void) {
  if (replay_active()) return (int)answer(Service::getch, 0);
  return (int)answer(Service::getch, backend ? backend->console_getch() : -1);
}

void cputs(const char* s) {
  std::fputs(s, stdout);
  std::fflush(stdout);
  if (backend) backend->console_text(s);
}

}  // namespace dos

bool pointer_visible(void) { return mouse.shown >= 0 && !mouse.reset_failed; }
int16_t pointer_x(void) { return mouse.x; }
int16_t pointer_y(void) { return mouse.y; }

void input_mouse_at(int x, int y) {
  if (replay_active()) return;
  mouse.x = clamp16(x, -32768, 32767);
  mouse.y = clamp16(y, -32768, 32767);
  keep_inside();
}

void input_buttons(int bits) {
  if (!replay_active()) mouse.buttons = bits & 7;
}

void input_key(uint16_t code) { input_key_mods(code, 0); }

bool input_key_mods(uint16_t code, unsigned mods) {
  // While a replay runs, the player's keys are not the game's (Esc ends
  // the replay), mouse keys or not.
  if (replay_active()) {
    replay_input_key(code);
    return true;
  }
  if (mouse_keys_on && pointer_key(code, mods)) return true;
  // The BIOS buffer has room for 16 words but holds 15 keys: the slot
  // before its head stays free to tell a full buffer from an empty one.
  // Keys typed while it is full are lost.
  if (keys.size() < BIOS_KEYS) keys.push_back(code);
  return false;
}

namespace {

// A key of mouse keys, from the keyboard or a controller: true when it is
// one, and then it has moved the pointer or the button.
bool pointer_key(uint16_t code, unsigned mods) {
  int x = mouse.x, y = mouse.y;
  key_pointer.pending_position(&x, &y);
  mouse_keys::Step s = key_mouse.key({code, mods}, x, y);
  if (!s.taken) return false;
  // A move waiting behind a click goes where the driver's range lets it
  // go now, so that the next step starts from there.
  if (s.move)
    key_pointer.push_move(clamp16(s.x, mouse.xmin, mouse.xmax), clamp16(s.y, mouse.ymin, mouse.ymax),
                          key_pointer_to);
  switch (s.button) {
    case mouse_keys::Button::click: key_pointer.push_click(key_pointer_to); break;
    case mouse_keys::Button::hold: key_pointer.push_button(true, key_pointer_to); break;
    case mouse_keys::Button::release: key_pointer.push_button(false, key_pointer_to); break;
    case mouse_keys::Button::none: break;
  }
  return true;
}

void pad_carry_out(const std::vector<mouse_keys::PadOut>& out) {
  for (const mouse_keys::PadOut& o : out) {
    if (o.to_pointer) {
      if (game_hides > 0 || !pad_held.empty()) {
        if (pad_held.size() < PAD_HELD_MAX) pad_held.push_back(o);
        pad_release_held();
      } else {
        pointer_key(o.key.word, o.key.mods);
      }
    } else if (keys.size() < BIOS_KEYS) {
      keys.push_back(o.key.word);
    }
  }
}

void pad_release_held(void) {
  while (game_hides == 0 && !pad_held.empty()) {
    mouse_keys::PadOut o = pad_held.front();
    pad_held.pop_front();
    pointer_key(o.key.word, o.key.mods);
  }
}

}  // namespace

void input_pad_plugged(bool in) {
  if (in) {
    if (pads_plugged < 1000) pads_plugged++;
  } else if (pads_plugged > 0) {
    pads_plugged--;
  }
  // A controller that goes lets go of everything it held.
  if (!in) {
    pad_mouse.reset();
    pad_held.clear();
  }
}

void input_pad_button(mouse_keys::PadButton b, bool down, uint64_t at_us) {
  if (replay_active() || pads_plugged == 0) return;
  std::vector<mouse_keys::PadOut> out;
  pad_mouse.button(b, down, at_us, &out);
  pad_carry_out(out);
}

void input_pad_axis(mouse_keys::PadAxis a, int value, uint64_t at_us) {
  if (replay_active() || pads_plugged == 0) return;
  std::vector<mouse_keys::PadOut> out;
  pad_mouse.axis(a, value, at_us, &out);
  pad_carry_out(out);
}

bool pad_due(uint64_t* at_us) { return pads_plugged > 0 && pad_mouse.next_due(at_us); }

void mouse_keys_use(bool on) {
  mouse_keys_on = on;
  key_mouse.reset();
  key_pointer.reset();
}

bool mouse_keys_used(void) { return mouse_keys_on; }

void mouse_keys_board(bool (*square_at)(int, int, int*, int*), void (*centre)(int, int, int*, int*)) {
  mouse_keys::Board b;
  b.square_at = square_at;
  b.centre = centre;
  key_mouse.board(b);
}

bool mouse_keys_waiting(void) { return pointer_keys_on() && key_pointer.waiting() > 0; }

void input_quit_request(void) {
  if (replay_active()) return replay_input_quit();
  if (quit_asked < 1000) quit_asked++;
}

void input_session_end(void) {
  if (replay_active()) return replay_input_quit();
  session_end = 1;
}

bool session_ending(void) { return session_end != 0; }

void platform_catch_quit_signals(void) {
  struct sigaction sa {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

void input_reset(void) {
  mouse_power_on();
  mouse.buttons = 0;
  mouse.reset_failed = false;
  mouse_keys_on = false;
  pads_plugged = 0;
  pad_mouse.reset();
  pad_held.clear();
  keys.clear();
  rand_seed = 1;
  quit_asked = 0;
  quit_signals = 0;
  session_end = 0;
}

void pointer_range(int16_t* xmin, int16_t* xmax, int16_t* ymin, int16_t* ymax) {
  *xmin = mouse.xmin;
  *xmax = mouse.xmax;
  *ymin = mouse.ymin;
  *ymax = mouse.ymax;
}
