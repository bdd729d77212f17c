// SPDX-License-Identifier: MIT
// The page backend. The game busy-polls the way it did on the PC, but a
// page that never returns to the browser gets no events and shows nothing,
// so every wait and, now and then, a poll give the browser its turn
// (Asyncify unwinds the game's stack and winds it back). A poll that finds
// nothing to do for a while sleeps until the next event or the next moment
// something is due (a new second for the clock, a frame), so an idle page
// costs next to no processor time; after a sleep the loop runs free for a
// few passes, so one pass sleeps once at most. The mouse buttons reach the game by the
// same rule as in the window (button_taps.h): the browser, too, hands over
// its events in batches between the game's turns.
#include "backend/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "controls/button_taps.h"
#include "platform/files.h"
#include "platform/files_posix.h"
#include "platform/graphics.h"
#include "controls/pointer_shape.h"
#include "backend/web/web_keys.h"

// The page's side, in web/library.js.
extern "C" {
void mibo_js_open(int width, int height);
// The rectangle x, y, w, h of the picture (rows of SCREEN_W pixels) into
// the canvas.
void mibo_js_present(const uint8_t* rgba, int x, int y, int w, int h);
void mibo_js_arrow(const uint8_t* rgba, int width, int height);
void mibo_js_pointer(int visible, int x, int y);
// hz at the game's time at_ms (emscripten_get_now()).
void mibo_js_speaker(int hz, double at_ms);
// Sleeps ms milliseconds or until an event arrives, whichever is first.
void mibo_js_wait(int ms);
// The next event: its kind (0 none) with numbers in v[0..3] (for a key:
// Alt, Shift, Ctrl held) and, for a key, "code\tkey" in text.
int mibo_js_event(int* v, char* text, int cap);
double mibo_js_wall_ms(void);
void mibo_js_storage_start(const char* dir);
int mibo_js_storage_open(const char* dir);
int mibo_js_storage_flush(void);
int mibo_js_storage_lock(void);
void mibo_js_storage_unlock(void);
int mibo_js_storage_pull(void);
double mibo_js_mtime(const char* path);
void mibo_js_set_mtime(const char* path, double ms);
void mibo_js_ended(int status);
int mibo_js_recordings_open(const char* dir);
void mibo_js_recordings_push(void);
int mibo_js_watch_speed(void);
int mibo_js_watch_file(const char* dir, char* name, int cap);
void mibo_js_watch_said(const char* message);
int mibo_js_page_marks(void);
}

namespace {

const char DATA_DIR[] = "/data";
const char SHIPPED_DIR[] = "/shipped";

enum EventKind { EV_NONE, EV_MOVE, EV_BUTTON, EV_KEY, EV_EXPOSE, EV_MOUSE_KEYS, EV_MARKS, EV_PAD_BUTTON, EV_PAD_AXIS, EV_PAD_PLUG };

void (*marks_changed)(bool on) = nullptr;

const uint64_t FRAME_US = 16667;      // at most 60 presents a second
const uint64_t YIELD_EVERY_US = 16000; // a busy game gives the browser its turn this often
const int IDLE_POLLS = 50;            // empty polls before the polls start sleeping

uint8_t rgba[SCREEN_W * SCREEN_H * 4];
// The picture the canvas shows, in the game's colours.
uint8_t shown_fb[SCREEN_W * SCREEN_H];

struct Bytes {
  const unsigned char* bytes;
  size_t n;
};

// An update that puts these bytes in the file, whatever it held.
void put_bytes(void* ctx, const unsigned char*, size_t, unsigned char* out) {
  const Bytes* t = static_cast<const Bytes*>(ctx);
  std::memcpy(out, t->bytes, t->n);
}

struct Page : Backend {
  bool open = false;
  bool picture_changed = true;
  bool canvas_blank = true;  // nothing has been put into the canvas yet
  uint64_t last_present_us = 0;
  uint64_t last_yield_us = 0;
  int shown_x = -1, shown_y = -1;
  bool shown_pointer = false;
  int idle_polls = 0;
  // Counts for mibo_web_count().
  uint64_t polls = 0, poll_sleeps = 0, clock_polls = 0;
  // The mouse buttons, with the quick taps the game's reads still owe.
  ButtonTaps buttons;

  // Watching a recording, the clock runs at the page's speed: virtual_us
  // at real_us, and on from there at speed.
  bool watching = false;
  int speed = 1;
  uint64_t real_at = 0, virtual_at = 0;

  uint64_t real_us() { return (uint64_t)(emscripten_get_now() * 1000.0); }

  uint64_t now_us() override {
    uint64_t real = real_us();
    if (!watching) return real;
    int want = mibo_js_watch_speed();
    if (want != speed) {
      virtual_at += (real - real_at) * (uint64_t)speed;
      real_at = real;
      speed = want;
    }
    return virtual_at + (real - real_at) * (uint64_t)speed;
  }

  int64_t wall_ms() override { return (int64_t)mibo_js_wall_ms(); }

  bool has_mouse() override { return true; }

  // The page always has its canvas: the console path is never taken.
  int console_getch() override { return -1; }

  void speaker(int hz) override { mibo_js_speaker(hz > 0 ? hz : 0, emscripten_get_now()); }

  bool open_screen(const char**) override {
    if (!open) {
      mibo_js_open(SCREEN_W, SCREEN_H);
      send_arrow();
      open = true;
    }
    picture_changed = true;
    present();
    return true;
  }

  void close_screen() override { mibo_js_speaker(0, emscripten_get_now()); }

  void send_arrow() {
    int w = 0;
    for (int r = 0; r < POINTER_ARROW_ROWS; r++) w = std::max(w, (int)std::strlen(pointer_arrow[r]));
    static uint8_t shape[64 * 64 * 4];
    if (w > 64 || POINTER_ARROW_ROWS > 64) return;
    std::memset(shape, 0, sizeof shape);
    for (int r = 0; r < POINTER_ARROW_ROWS; r++)
      for (int c = 0; pointer_arrow[r][c]; c++) {
        char p = pointer_arrow[r][c];
        if (p == ' ') continue;
        uint8_t v = p == 'X' ? 0 : 255;
        uint8_t* px = shape + (r * w + c) * 4;
        px[0] = px[1] = px[2] = v;
        px[3] = 255;
      }
    mibo_js_arrow(shape, w, POINTER_ARROW_ROWS);
  }

  // Events waiting now; true when there were any.
  bool pump() {
    bool any = false;
    int v[4];
    char text[128];
    for (;;) {
      int kind = mibo_js_event(v, text, (int)sizeof text);
      if (kind == EV_NONE) break;
      any = true;
      switch (kind) {
        case EV_MOVE:
          input_mouse_at(v[0], v[1]);
          break;
        case EV_BUTTON: {
          int bit = v[0];
          if (bit != 1 && bit != 2 && bit != 4) break;
          input_mouse_at(v[2], v[3]);
          if (v[1])
            buttons.press(bit);
          else
            buttons.release(bit);
          input_buttons(buttons.down());
          break;
        }
        case EV_KEY: {
          char* tab = std::strchr(text, '\t');
          if (!tab) break;
          *tab = 0;
          uint16_t word;
          unsigned mods;
          if (mouse_keys_used() && web_mouse_key(text, v[1] != 0, v[2] != 0, &word, &mods) &&
              input_key_mods(word, mods))
            break;
          // Ctrl chords stay the browser's: the page hands over only those
          // of mouse keys.
          if (v[2]) break;
          if (web_key_word(text, tab + 1, v[0] != 0, &word)) input_key(word);
          break;
        }
        // The page's Mouse keys switch, in its place among the keys.
        case EV_MOUSE_KEYS:
          mouse_keys_use(v[0] != 0);
          break;
        // A gamepad of the Gamepad API (library.js): its buttons and axes
        // in SDL's order, with the page's time of the change (the clock of
        // now_us, in ms).
        case EV_PAD_BUTTON:
          if (v[0] >= 0 && v[0] < (int)mouse_keys::PadButton::count)
            input_pad_button((mouse_keys::PadButton)v[0], v[1] != 0, pad_time(v[2]));
          break;
        case EV_PAD_AXIS:
          if (v[0] >= 0 && v[0] < (int)mouse_keys::PadAxis::count)
            input_pad_axis((mouse_keys::PadAxis)v[0], v[1], pad_time(v[2]));
          break;
        case EV_PAD_PLUG:
          input_pad_plugged(v[0] != 0);
          break;
        // The page's Marks switch: the game's drawing is told.
        case EV_MARKS:
          if (marks_changed) marks_changed(v[0] != 0);
          break;
        case EV_EXPOSE:
          picture_changed = true;
          break;
        default:
          break;
      }
    }
    return any;
  }

  bool pointer_moved() const {
    bool vis = pointer_visible();
    return vis != shown_pointer || (vis && (pointer_x() != shown_x || pointer_y() != shown_y));
  }

  bool owed() {
    if (gfx_take_dirty()) picture_changed = true;
    return picture_changed || pointer_moved();
  }

  bool present_if_due() {
    if (!owed()) return false;
    if (now_us() - last_present_us < FRAME_US) return false;
    present();
    return true;
  }

  // The picture through the palette into the canvas; the pointer lies on a
  // canvas of its own above it, so moving it repaints nothing else. Only
  // the rectangle round the pixels that changed goes to the canvas, and a
  // redraw that changed nothing sends nothing: the browser then has no new
  // frame to make.
  void present() {
    if (!open) return;
    if (picture_changed) {
      const uint8_t* fb = gfx_framebuffer();
      int x0 = SCREEN_W, x1 = -1, y0 = SCREEN_H, y1 = -1;
      for (int y = 0; y < SCREEN_H; y++) {
        const uint8_t* a = fb + y * SCREEN_W;
        const uint8_t* b = shown_fb + y * SCREEN_W;
        if (!canvas_blank && std::memcmp(a, b, SCREEN_W) == 0) continue;
        int l = 0, r = SCREEN_W - 1;
        if (!canvas_blank) {
          while (a[l] == b[l]) l++;
          while (a[r] == b[r]) r--;
        }
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        if (y < y0) y0 = y;
        y1 = y;
      }
      for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
          int i = y * SCREEN_W + x;
          uint32_t c = gfx_palette[fb[i] & 15];
          rgba[i * 4] = (uint8_t)(c >> 16);
          rgba[i * 4 + 1] = (uint8_t)(c >> 8);
          rgba[i * 4 + 2] = (uint8_t)c;
          rgba[i * 4 + 3] = 255;
          shown_fb[i] = fb[i];
        }
      if (y1 >= 0) mibo_js_present(rgba, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      canvas_blank = false;
      picture_changed = false;
    }
    shown_pointer = pointer_visible();
    shown_x = pointer_x();
    shown_y = pointer_y();
    mibo_js_pointer(shown_pointer ? 1 : 0, shown_x, shown_y);
    last_present_us = now_us();
  }

  // Sleeps until `until` (microseconds on now_us()) or the next event.
  void sleep_until(uint64_t until) {
    uint64_t now = now_us();
    int ms = until > now ? (int)((until - now + 999) / 1000) : 0;
    if (watching) ms = speed > 0 ? ms / speed : 1000;  // a change of speed wakes it
    if (ms > 1000) ms = 1000;
    mibo_js_wait(ms);
    last_yield_us = now_us();
  }

  // A gamepad's time, never before the last one nor after now.
  uint64_t last_pad_us = 0;
  uint64_t pad_time(int ms) {
    uint64_t t = ms > 0 ? (uint64_t)ms * 1000 : 0, now = now_us();
    if (t > now) t = now;
    if (t < last_pad_us) t = last_pad_us;
    last_pad_us = t;
    return t;
  }

  // When something is due without any event: the clock's next second, a
  // frame owed, a held direction or Start of a gamepad.
  uint64_t next_due() {
    uint64_t now = now_us();
    int64_t wall = wall_ms();
    int64_t into_second = wall % 1000;
    if (into_second < 0) into_second += 1000;
    uint64_t due = now + (uint64_t)(1000 - into_second) * 1000 + 1000;
    if (owed() && last_present_us + FRAME_US < due) due = last_present_us + FRAME_US;
    uint64_t pad_at;
    if (pad_due(&pad_at) && pad_at < due) due = pad_at;
    return due;
  }

  void poll(PollKind kind) override {
    if (!open) return;
    polls++;
    if (kind == PollKind::clock) clock_polls++;
    bool busy = pump();
    bool slept = false;
    if (!busy && idle_polls >= IDLE_POLLS && !mouse_keys_waiting() && !watching) {
      // Nothing has happened for a while, and the game only polls: nothing
      // it reads can change before an event or the next second. What woke
      // the sleep is this poll's to see.
      poll_sleeps++;
      sleep_until(next_due());
      busy = pump();
      slept = true;
    }
    if (kind == PollKind::mouse)
      input_buttons(buttons.read());
    else if (kind == PollKind::clock)
      buttons.clock_read();
    if (present_if_due()) busy = true;
    // After a sleep the loop runs free for IDLE_POLLS polls, more than any
    // of its passes makes, so that it sees what came (the new second, a
    // click) before the polls sleep again. A sleep in each poll of a pass
    // would hold the pass up once for each of them: the loop would take
    // several seconds a pass, and its clock tick would miss seconds.
    if (busy || slept)
      idle_polls = 0;
    else if (idle_polls < IDLE_POLLS)
      idle_polls++;
    if (!slept && now_us() - last_yield_us >= YIELD_EVERY_US) sleep_until(0);
  }

  void wait_until_us(uint64_t t) override {
    wait_for(t);
    buttons.waited();
  }

  void wait_for(uint64_t t) {
    for (;;) {
      uint64_t now = now_us();
      if (now >= t) return;
      pump();
      present_if_due();
      now = now_us();
      if (now >= t) return;
      uint64_t until = t;
      if (owed() && last_present_us + FRAME_US < until) until = last_present_us + FRAME_US;
      sleep_until(until);
    }
  }

  // The data folder lies in the browser's storage. The update is the
  // platform's own (files.cpp): the new table is made whole in a file of
  // its own and renamed into place, so the storage, written back only
  // after that, holds the old table or the new one, never a part.
  //
  // Other tabs of the page keep copies of the files of their own, so the
  // update runs under the browser's lock for the storage, on the storage's
  // table as it is now: a save merges what other tabs saved, as a desktop
  // copy merges what another copy wrote.
  // The browser's storage, begun as the page loaded: waited for at the
  // game's first file, so that the start screen is drawn meanwhile.
  bool storage_checked = false;

  void storage_in() {
    if (storage_checked) return;
    storage_checked = true;
    if (!storage_open())
      std::fprintf(stderr, "mibo: the browser keeps no storage for this page; the Top 10 lasts only this visit\n");
  }

  // Puts the shipped table into the storage on the first visit. False when
  // the storage could not be had.
  bool storage_open() {
    bool stored = mibo_js_storage_open(DATA_DIR) == 0;
    files_folder(DATA_DIR);
    unsigned char buf[4096];
    size_t got = 0;
    // The first visit: the table that comes with the game.
    if (posix_read_file("score.dat", buf, sizeof buf, &got) != 0) {
      files_folder(SHIPPED_DIR);
      int shipped = posix_read_file("score.dat", buf, sizeof buf, &got);
      files_folder(DATA_DIR);
      Bytes table{buf, got};
      // The first visit's table is the shipped one.
      if (shipped == 0 && update_file("score.dat", got, put_bytes, &table) != 0) stored = false;
    }
    return stored;
  }

  int read_file(const char* name, unsigned char* buf, size_t cap, size_t* got) override {
    storage_in();
    return posix_read_file(name, buf, cap, got);
  }

  int update_file(const char* name, size_t n, file_update_fn fn, void* ctx) override {
    storage_in();
    mibo_js_storage_lock();
    mibo_js_storage_pull();
    int r = update_locked(name, n, fn, ctx);
    mibo_js_storage_unlock();
    return r;
  }

  int update_locked(const char* name, size_t n, file_update_fn fn, void* ctx) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", DATA_DIR, name);
    static unsigned char old[4096];
    size_t old_n = 0;
    bool had = posix_read_file(name, old, sizeof old, &old_n) == 0;
    double before = mibo_js_mtime(path);
    int r = posix_update_file(name, n, fn, ctx);
    if (r != 0) return r;
    // The storage copies only files whose time stamp changed: a save in the
    // same millisecond as the last one (or under a clock set back to it)
    // would otherwise never reach it.
    if (before >= 0 && mibo_js_mtime(path) <= before) mibo_js_set_mtime(path, before + 1);
    if (mibo_js_storage_flush() == 0) {
      mibo_js_recordings_push();
      return 0;
    }
    // The storage refused the new contents (no room, a private window): the
    // page's copy goes back to what the storage holds, so that the failed
    // save leaves the file as it was, as everywhere else, and the next save
    // brings in this one's entries once, not twice.
    if (had) {
      Bytes back{old, old_n};
      posix_update_file(name, old_n, put_bytes, &back);
    } else {
      std::remove(path);
    }
    return 1;
  }
};

Page the_page;

}  // namespace

// What the polls did, for a look from the page's console or a test:
// 0 polls, 1 polls that slept, 2 clock reads (one a pass of a polling loop).
extern "C" EMSCRIPTEN_KEEPALIVE double mibo_web_count(int which) {
  switch (which) {
    case 0: return (double)the_page.polls;
    case 1: return (double)the_page.poll_sleeps;
    case 2: return (double)the_page.clock_polls;
    default: return -1;
  }
}

void web_storage_start(void) { mibo_js_storage_start(DATA_DIR); }

bool web_recordings_open(const char* dir) { return mibo_js_recordings_open(dir) == 0; }

void web_watch_mode(void) {
  // A watched game reads its files from the recording: the storage is
  // opened here, as for a game played, with the shipped table on a first
  // visit.
  the_page.storage_in();
  the_page.real_at = the_page.real_us();
  the_page.virtual_at = the_page.real_at;
  the_page.speed = mibo_js_watch_speed();
  the_page.watching = true;
}

bool web_watch_file(const char* dir, std::string* name) {
  char got[256];
  if (mibo_js_watch_file(dir, got, (int)sizeof got) == 0) return false;
  *name = got;
  return true;
}

void web_watch_said(const char* message) {
  // The canvas shows the replay's last picture.
  the_page.picture_changed = true;
  the_page.present();
  mibo_js_speaker(0, emscripten_get_now());
  mibo_js_watch_said(message);
  // The program stops here, the page staying as it is: the replay's own
  // end (exit) would be an error to the browser. It sleeps till the page
  // is left.
  for (;;) mibo_js_wait(60000);
}

Backend* web_backend(void) { return &the_page; }

bool web_page_marks(void) { return mibo_js_page_marks() != 0; }

void web_on_marks(void (*fn)(bool on)) { marks_changed = fn; }

void web_ended(int status) {
  // The canvas shows the game's last picture, as a replay's end shows it.
  the_page.picture_changed = true;
  the_page.present();
  mibo_js_speaker(0, emscripten_get_now());
  mibo_js_ended(status);
}
