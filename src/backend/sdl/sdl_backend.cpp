// SPDX-License-Identifier: MIT
// The window backend. The game busy-polls the way it did on the PC; this
// backend keeps the window alive from inside those polls and waits: it
// pumps the events, presents the picture when it changed (at most about 60
// times a second), blocks in the event wait until a delay's deadline, and
// once the polls find nothing to do, blocks in it until something can
// change: an event (a quit signal comes as one, see sdl_signal_wake.h),
// the next second of the clock (all the game's idle loops wait for), or a
// frame owed. The sound card is open only while a tone plays (sdl_speaker.h).
// So an idle game costs next to no processor time.
#include "backend/sdl/sdl_backend.h"

#include <SDL.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "controls/button_taps.h"
#include "desktop/console_posix.h"
#include "desktop/civil_days.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "controls/keys.h"
#include "controls/pointer_shape.h"
#include "recorder/recording.h"
#include "backend/sdl/sdl_keys.h"
#include "backend/sdl/sdl_signal_wake.h"
#include "backend/sdl/sdl_speaker.h"
#include "desktop/settings.h"

namespace {

const uint64_t FRAME_US = 16667;     // at most 60 presents a second
const int IDLE_POLLS = 50;           // empty polls before the polls sleep
// A wake-up this long after the second has turned, so the clock the game
// then reads shows the new second.
const uint64_t PAST_SECOND_US = 1000;
// A wait does not present in its last stretch: a present there would make
// the wait late.
const uint64_t PRESENT_MARGIN_US = 3000;
// A wait this short with nothing to present is slept at once.
const uint64_t QUIET_WAIT_US = 100000;
// The last stretch of a wait that ends a tone, spun.
const uint64_t TONE_SPIN_US = 300;
// Room the window's frame and title bar take around the picture.
const int FRAME_ROOM_W = 16, FRAME_ROOM_H = 64;

struct Window : Backend {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  char error[512] = "";

  // What is on the glass.
  bool picture_changed = true;
  uint64_t last_present_us = 0;
  int shown_x = -1, shown_y = -1;
  bool shown_pointer = false;
  // The game's pointer is drawn only while the mouse is over the window:
  // left at the edge it would look like a second, stuck pointer.
  bool mouse_inside = true;
  double first_picture_us = -1;
  double first_still_us = -1;
  bool presented_once = false;
  int idle_polls = 0;
  int quiet_polls = 0;  // polls left that do not look at the events
  // The picture last presented, to tell a redraw that changed nothing.
  std::vector<uint8_t> shown_fb;
  // The same converted to the texture's pixels, and the rows of it that
  // go to the texture at a present.
  std::vector<uint32_t> shown_argb, band;

  // The mouse buttons, with the quick taps the game's reads still owe.
  ButtonTaps buttons;
  // Quit signals end the event wait.
  SdlSignalWake signal_wake;
  // The speaker, through the sound card once the first picture is up.
  SdlSpeaker speaker_out{started};
  // The game controllers plugged in, opened as SDL finds them.
  std::vector<SDL_GameController*> pads;
  uint64_t last_pad_us = 0;

  uint64_t now_us() override {
    return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now() - started)
        .count();
  }

  // A fixed start for the tests (MIBO_START): the clock shows that moment
  // at the anchor and runs on at the real pace from there.
  bool fixed_start = false;
  int64_t fixed_wall_ms = 0;
  int64_t fixed_anchor_us = 0;  // the system's real time then, in us since 1970
  bool fixed_from_start = false;  // no anchor given: the program's start

  void read_fixed_start() {
    const char* s = std::getenv("MIBO_START");
    if (!s || !*s) return;
    if (!sdl_parse_fixed_start(s, &fixed_wall_ms, &fixed_anchor_us, &fixed_from_start)) {
      std::fprintf(stderr, "mibo: MIBO_START is not \"YYYY-MM-DD HH:MM:SS[@UNIX_SECONDS]\": %s\n", s);
      return;
    }
    fixed_start = true;
  }

  int64_t wall_ms() override {
    if (fixed_start) {
      if (fixed_from_start) return fixed_wall_ms + (int64_t)(now_us() / 1000);
      int64_t real_us = (int64_t)std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
      int64_t d = real_us - fixed_anchor_us;
      return fixed_wall_ms + (d >= 0 ? d / 1000 : -((-d + 999) / 1000));
    }
    auto sys = std::chrono::system_clock::now();
    int64_t utc_ms =
        (int64_t)std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
    std::time_t secs = (std::time_t)(utc_ms / 1000);
    std::tm local;
    localtime_r(&secs, &local);
    return utc_ms + (int64_t)local.tm_gmtoff * 1000;
  }

  bool has_mouse() override { return true; }

  void quit_signalled() override { signal_wake.signalled(); }

  int console_getch() override { return posix_console_key(); }

  // Each change stamped with the clock the game's waits run on.
  void speaker(int hz) override {
    speaker_hz = hz;
    speaker_out.tone(hz, now_us());
  }
  int speaker_hz = 0;

  bool open_screen(const char** err) override {
    if (window) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SIGINT and SIGTERM are the platform's quit requests already
    // (platform_catch_quit_signals); SDL's own handlers would count them twice.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software renderer draws into the window's own surface; SDL would
    // otherwise back that surface with a GL texture, loading the GL driver
    // after all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!init_video()) {
      shut();
      *err = error;
      return false;
    }
    signal_wake.start();
    // Game controllers, plugged in now or later; without them the game
    // goes on as it did.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      std::fprintf(stderr, "mibo: no game controllers: %s\n", SDL_GetError());
#ifdef __linux__
    // The game's waits end when they are due, not up to the default 50 us
    // of timer slack later: the speaker's tones last what the waits do.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    const WindowSettings& ws = window_settings();
    int scale = ws.scale > 0 ? ws.scale : fitting_scale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (ws.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("MIBO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_W * scale,
                              SCREEN_H * scale, flags);
    if (!window) return fail(err);
    // The software renderer: a 640 x 480 picture scaled by whole factors
    // needs no graphics card, and a GL driver starts threads of its own and
    // takes its time to load.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return fail(err);
    // Only now: a renderer may make the window anew, and the new one would
    // lose the minimum size. Smaller than the picture, it could only be
    // shrunk by a broken factor.
    SDL_SetWindowMinimumSize(window, SCREEN_W, SCREEN_H);
    set_icon();
    SDL_RenderSetLogicalSize(renderer, SCREEN_W, SCREEN_H);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_W,
                                SCREEN_H);
    if (!texture) return fail(err);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    // Nothing is presented before the game's first drawing: a black
    // picture first would hold the real one back by a frame. The sound
    // card is opened after that first picture (see present).
    picture_changed = true;
    presented_once = false;
    return true;
  }

  // The largest whole factor of the picture that fits the desktop's usable
  // area (the screen less panels and docks), with room left for the
  // window's frame and title bar; 1 when the display says nothing.
  static int fitting_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return sdl_fitting_scale(usable.w, usable.h);
  }

  void set_icon() {
    const WindowIcon& icon = window_icon();
    if (icon.argb == nullptr || icon.size <= 0) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        (void*)icon.argb, icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }

  // The mouse came back over the window: the game's pointer reappears where
  // it entered, not where it left.
  void mouse_entered() {
    mouse_inside = true;
    int x, y;
    SDL_GetMouseState(&x, &y);
    float lx, ly;
    SDL_RenderWindowToLogical(renderer, x, y, &lx, &ly);
    input_mouse_at((int)lx, (int)ly);
  }

  // SDL would fall back on its drivers that draw nowhere when there is no
  // display; the game needs one the player can see, unless a driver was
  // asked for by name (SDL_VIDEODRIVER).
  bool init_video() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
      std::snprintf(error, sizeof error, "%s", SDL_GetError());
      return false;
    }
    std::string why;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
      const char* name = SDL_GetVideoDriver(i);
      if (!name || !std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy") || !std::strcmp(name, "evdev"))
        continue;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
      if (!why.empty()) why += "; ";
      why += std::string(name) + ": " + SDL_GetError();
    }
    if (why.empty()) why = "SDL has no video driver for a desktop window";
    std::snprintf(error, sizeof error, "no display for the window (%s)", why.c_str());
    return false;
  }

  bool fail(const char** err) {
    std::snprintf(error, sizeof error, "%s", SDL_GetError()[0] ? SDL_GetError() : "no window can be opened");
    shut();
    *err = error;
    return false;
  }

  void shut() {
    for (SDL_GameController* c : pads) SDL_GameControllerClose(c);
    pads.clear();
    signal_wake.stop();
    speaker_out.stop();
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
  }

  void close_screen() override { shut(); }

  // The player closed the window (or the system asked the program to
  // end): the game quits at its next poll as its Quit command does, so a
  // score that beats the tenth still gets its name; a second close during
  // the name entry keeps the name as typed. The window stays until then.
  void closed() { input_quit_request(); }

  void button(int bit, bool down, int x, int y) {
    input_mouse_at(x, y);
    if (down)
      buttons.press(bit);
    else
      buttons.release(bit);
    input_buttons(buttons.down());
  }

  // The last key-down, while the text SDL sends right after it may still
  // come: an Alt or Ctrl chord's text is not typed, and a right-Alt one's
  // tells Alt from AltGr (see sdl_key_chord).
  SdlChord chord = SdlChord::none;
  SDL_Keycode chord_sym = SDLK_UNKNOWN;
  uint16_t chord_word = 0;

  // The last key-down's text did not come: a right-Alt chord was Alt.
  void settle_chord() {
    if (chord == SdlChord::right_alt) input_key(chord_word);
    chord = SdlChord::none;
  }

  void key_down(const SDL_KeyboardEvent& k) {
    settle_chord();
    if (sdl_key_toggles_fullscreen(k.keysym.sym, k.keysym.mod)) {
      if (!k.repeat) {
        bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        picture_changed = true;
      }
      return;
    }
    uint16_t word;
    unsigned mods = 0;
    if (mouse_keys_used() && sdl_mouse_key(k.keysym.sym, k.keysym.mod, &word, &mods) &&
        input_key_mods(word, mods)) {
      // The pad's digit (Num Lock on, or Shift) or the space is not typed.
      chord = SdlChord::alt_or_ctrl;
      chord_sym = k.keysym.sym;
      return;
    }
    if (sdl_key_word(k.keysym.sym, k.keysym.mod, &word)) {
      input_key(word);
      return;
    }
    chord = sdl_key_chord(k.keysym.sym, k.keysym.mod, &word);
    chord_sym = k.keysym.sym;
    chord_word = word;
    if (chord == SdlChord::alt_or_ctrl) input_key(word);
  }

  void text(const char* utf8) {
    SdlChord of = chord;
    chord = SdlChord::none;
    if (of == SdlChord::alt_or_ctrl) return;
    if (of == SdlChord::right_alt && sdl_text_is_keys_own(chord_sym, utf8)) {
      input_key(chord_word);
      return;
    }
    std::vector<uint32_t> cps;
    if (!key_utf8_decode(utf8, &cps)) return;
    for (uint32_t cp : cps) {
      int c = key_cp437_from_unicode(cp);
      if (c >= 0) input_key(key_of_char((uint8_t)c));
    }
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        // SDL follows the close of its last window with this event; the
        // close itself is not counted, or one close would be two requests.
        closed();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouse_inside = false;
        if (e.window.event == SDL_WINDOWEVENT_ENTER) mouse_entered();
        picture_changed = true;
        break;
      case SDL_MOUSEMOTION:
        input_mouse_at(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                  : e.button.button == SDL_BUTTON_RIGHT ? 2
                  : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                         : 0;
        if (bit) button(bit, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
        break;
      }
      case SDL_KEYDOWN:
        key_down(e.key);
        break;
      case SDL_TEXTINPUT:
        text(e.text.text);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        picture_changed = true;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        pad_added(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        pad_removed(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button < (int)mouse_keys::PadButton::count)
          input_pad_button((mouse_keys::PadButton)e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN,
                           event_us(e.cbutton.timestamp));
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis < (int)mouse_keys::PadAxis::count)
          input_pad_axis((mouse_keys::PadAxis)e.caxis.axis, e.caxis.value, event_us(e.caxis.timestamp));
        break;
      default:
        break;
    }
  }

  // A controller found (at start, or plugged in later): device is SDL's
  // index of it. One SDL already has open is not counted twice.
  void pad_added(int device) {
    SDL_GameController* c = SDL_GameControllerOpen(device);
    if (!c) return;
    if (std::find(pads.begin(), pads.end(), c) != pads.end()) {
      SDL_GameControllerClose(c);
      return;
    }
    pads.push_back(c);
    input_pad_plugged(true);
  }

  // A controller pulled out: id is its joystick instance.
  void pad_removed(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); i++)
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id) {
        SDL_GameControllerClose(pads[i]);
        pads.erase(pads.begin() + (long)i);
        input_pad_plugged(false);
        return;
      }
  }

  // When a controller's event happened, on the backend's clock: events
  // wait in SDL's queue while the game is busy, and a direction held only
  // briefly must not repeat for the time it waited there.
  uint64_t event_us(Uint32 stamp) {
    Uint32 ticks = SDL_GetTicks();
    uint64_t now = now_us();
    uint64_t ago = ticks >= stamp ? (uint64_t)(ticks - stamp) * 1000 : 0;
    uint64_t t = ago < now ? now - ago : 0;
    if (t < last_pad_us) t = last_pad_us;
    last_pad_us = t;
    return t;
  }

  // Events waiting now; true when there were any.
  bool pump() {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      handle(e);
      any = true;
    }
    // SDL queues a key's text together with its key-down: with the queue
    // empty, a right-Alt chord that got none was Alt. The other chords
    // wait for their text until the next key-down.
    if (chord == SdlChord::right_alt) settle_chord();
    return any;
  }

  // Blocks until an event comes or the time t (backend clock) is reached;
  // true when events came (all of them handled).
  bool block_until(uint64_t t) {
    uint64_t now = now_us();
    if (t <= now) return false;
    int ms = (int)((t - now + 999) / 1000);
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, ms)) return false;
    handle(e);
    pump();
    return true;
  }

  // A controller's pointer is the game's own, shown wherever the mouse is.
  bool pointer_shown() const { return pointer_visible() && (mouse_inside || !pads.empty()); }

  bool pointer_moved() const {
    bool vis = pointer_shown();
    return vis != shown_pointer || (vis && (pointer_x() != shown_x || pointer_y() != shown_y));
  }

  // Whether a present is owed. A redraw that left every pixel as shown
  // (a figure drawn again over itself, a window's text redrawn) owes none.
  bool owed() {
    if (gfx_take_dirty() && !picture_changed) {
      const uint8_t* fb = gfx_framebuffer();
      picture_changed = shown_fb.size() != (size_t)SCREEN_W * SCREEN_H ||
                        std::memcmp(fb, shown_fb.data(), shown_fb.size()) != 0;
    }
    return picture_changed || pointer_moved();
  }

  // Presents when the picture or the pointer changed and a frame's time has
  // gone by since the last present (at once when `now` is true); true
  // when it presented. Nothing is shown before the game first draws.
  bool present_if_due(bool now = false) {
    if (!owed()) return false;
    if (!now && presented_once && now_us() - last_present_us < FRAME_US) return false;
    if (!presented_once && blank()) return false;
    present();
    return true;
  }

  // The framebuffer is all black, as before the game's first drawing.
  static bool blank() {
    const uint8_t* fb = gfx_framebuffer();
    const uint8_t* end = fb + SCREEN_W * SCREEN_H;
    return std::find_if(fb, end, [](uint8_t p) { return (p & 15) != 0; }) == end;
  }

  void present() {
    if (!texture) return;
    // Only the rows that changed since the last present are converted and
    // sent to the texture, with those the pointer covered and covers: the
    // name entry's blinking mark changes two rows a few times a second.
    const uint8_t* fb = gfx_framebuffer();
    const size_t n = (size_t)SCREEN_W * SCREEN_H;
    bool whole = shown_fb.size() != n;
    if (whole) {
      shown_fb.assign(fb, fb + n);
      shown_argb.assign(n, 0);
    }
    int top = SCREEN_H, bottom = -1;
    auto take = [&](int y0, int y1) {
      y0 = std::max(y0, 0);
      y1 = std::min(y1, SCREEN_H - 1);
      if (y0 > y1) return;
      top = std::min(top, y0);
      bottom = std::max(bottom, y1);
    };
    for (int y = 0; y < SCREEN_H; y++) {
      const uint8_t* src = fb + (size_t)y * SCREEN_W;
      uint8_t* shown = shown_fb.data() + (size_t)y * SCREEN_W;
      if (!whole && std::memcmp(src, shown, SCREEN_W) == 0) continue;
      std::memcpy(shown, src, SCREEN_W);
      uint32_t* row = shown_argb.data() + (size_t)y * SCREEN_W;
      for (int x = 0; x < SCREEN_W; x++) row[x] = 0xFF000000u | gfx_palette[src[x] & 15];
      take(y, y);
    }
    if (shown_pointer) take(shown_y, shown_y + POINTER_ARROW_ROWS - 1);
    shown_pointer = pointer_shown();
    shown_x = pointer_x();
    shown_y = pointer_y();
    if (shown_pointer) take(shown_y, shown_y + POINTER_ARROW_ROWS - 1);
    if (bottom >= top) {
      band.assign(shown_argb.begin() + (size_t)top * SCREEN_W, shown_argb.begin() + (size_t)(bottom + 1) * SCREEN_W);
      if (shown_pointer) {
        for (int r = 0; r < POINTER_ARROW_ROWS; r++) {
          int y = shown_y + r;
          if (y < top || y > bottom) continue;
          uint32_t* row = band.data() + (size_t)(y - top) * SCREEN_W;
          for (int c = 0; pointer_arrow[r][c]; c++) {
            int x = shown_x + c;
            if (x < 0 || x >= SCREEN_W || pointer_arrow[r][c] == ' ') continue;
            row[x] = pointer_arrow[r][c] == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
          }
        }
      }
      SDL_Rect rows = {0, top, SCREEN_W, bottom - top + 1};
      if (SDL_UpdateTexture(texture, &rows, band.data(), SCREEN_W * (int)sizeof(uint32_t)) != 0) {
        // Sent whole next time.
        shown_fb.clear();
        return;
      }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    uint64_t now = now_us();
    if (first_picture_us < 0 && !blank()) first_picture_us = (double)now;
    if (first_still_us < 0 && first_picture_us >= 0 && first_picture_us <= (double)last_present_us &&
        now - last_present_us >= (uint64_t)STILL_PICTURE_MS * 1000)
      first_still_us = (double)last_present_us;
    picture_changed = false;
    presented_once = true;
    last_present_us = now;
    // The sound card once the first picture is up: its driver may take a
    // while to answer. A tone asked for before then starts with it.
    speaker_out.start();
  }

  // The next moment something can change without an event: the clock's
  // next second, a frame owed.
  uint64_t next_change_us() {
    uint64_t now = now_us();
    int64_t wall = wall_ms();
    int64_t into_second = ((wall % 1000) + 1000) % 1000;
    uint64_t t = now + (uint64_t)(1000 - into_second) * 1000 + PAST_SECOND_US;
    if (owed() && last_present_us + FRAME_US < t) t = last_present_us + FRAME_US;
    return t;
  }

  void poll(PollKind kind) override {
    if (!window) return;
    bool busy = false;
    bool slept = false;
    if (quiet_polls > 0) {
      // Just after a sleep that nothing broke: the events can wait the
      // few microseconds until the next look.
      quiet_polls--;
    } else {
      busy = pump();
      if (!busy && idle_polls >= IDLE_POLLS && !mouse_keys_waiting() && !replay_active()) {
        // Nothing has happened for a while, and the game only polls:
        // nothing it reads can change before an event or the next second.
        // Not so in a replay: its answers change when the recording says,
        // and the replay itself waits for their times.
        uint64_t until = next_change_us(), pad_at;
        // A direction or Start held on a controller acts in time.
        if (pad_due(&pad_at) && pad_at < until) until = pad_at;
        busy = block_until(until);
        slept = true;
        if (!busy) quiet_polls = IDLE_POLLS;
      }
    }
    if (kind == PollKind::mouse)
      input_buttons(buttons.read());
    else if (kind == PollKind::clock)
      buttons.clock_read();
    if (present_if_due()) busy = true;
    // After a sleep the loop runs free for IDLE_POLLS polls, more than any
    // of its passes reads, so that it sees what came (the new second, a
    // key) before the polls sleep again: a sleep in each poll of a pass
    // would hold the pass up once for each of its reads.
    if (busy || slept)
      idle_polls = 0;
    else if (idle_polls < IDLE_POLLS)
      idle_polls++;
  }



  void wait_until_us(uint64_t t) override {
    wait_for(t);
    buttons.waited();
  }

  void wait_for(uint64_t t) {
    // The picture stands still while the game waits: a wait of a frame or
    // more shows it at its start, whenever the last present was. Such
    // presents come at most once a frame, as the waits last that long.
    if (window && t > now_us() + FRAME_US) {
      pump();
      present_if_due(true);
    }
    for (;;) {
      uint64_t now = now_us();
      // The session's end cuts a wait short (see input_session_end).
      if (now >= t || session_ending()) return;
      if (!window) {
        std::this_thread::sleep_for(std::chrono::microseconds(t - now));
        continue;
      }
      pump();
      if (t - now_us() > PRESENT_MARGIN_US) present_if_due();
      now = now_us();
      if (now >= t) return;
      uint64_t until = t;
      if (owed() && last_present_us + FRAME_US < until && t - (last_present_us + FRAME_US) > PRESENT_MARGIN_US)
        until = last_present_us + FRAME_US;
      if (until <= now) continue;
      if (until - now < 1000 || (until == t && until - now <= QUIET_WAIT_US && speaker_hz == 0 && !owed())) {
        // The event wait counts whole milliseconds: the last one is slept.
        // So is a short silent wait with nothing to show, in one sleep
        // instead of an event wait and a sleep (a loop that waits between
        // its passes wakes once a pass); what came meanwhile is handled
        // before the wait ends, as if it had come during it.
        // While a tone sounds, this wait's end is the tone's end: its
        // last stretch is spun, as a sleep on a busy machine ends late by
        // the time the thread takes to be woken.
        uint64_t sleep_to = until;
        if (speaker_hz > 0 && until == t) sleep_to = until > TONE_SPIN_US ? until - TONE_SPIN_US : 0;
        if (sleep_to > now) {
          std::this_thread::sleep_for(std::chrono::microseconds(sleep_to - now));
          pump();
        } else {
          while (now_us() < until) {
          }
        }
        continue;
      }
      // Wake a millisecond early; the rest is slept above.
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, (int)((until - now) / 1000))) handle(e);
    }
  }
};

Window the_window;

}  // namespace

int sdl_fitting_scale(int usable_w, int usable_h) {
  int scale = 1;
  while (SCREEN_W * (scale + 1) <= usable_w - FRAME_ROOM_W &&
         SCREEN_H * (scale + 1) <= usable_h - FRAME_ROOM_H)
    scale++;
  return scale;
}

bool sdl_parse_fixed_start(const char* s, int64_t* wall_ms, int64_t* anchor_us, bool* from_start) {
  int y, mo, d, h, mi, se, used = -1;
  if (std::sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &used) != 6 || used < 0)
    return false;
  static const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
    return false;
  const char* rest = s + used;
  int64_t anchor = 0;
  bool none = *rest == '\0';
  if (!none) {
    // "@SECONDS[.FRACTION]", the system's real time, as `date +%s.%N` prints it.
    if (*rest++ != '@') return false;
    int64_t secs = 0, frac = 0, scale = 1000000;
    int digits = 0;
    for (; *rest >= '0' && *rest <= '9'; rest++, digits++) {
      if (digits >= 12) return false;
      secs = secs * 10 + (*rest - '0');
    }
    if (digits == 0) return false;
    if (*rest == '.') {
      rest++;
      int fd = 0;
      for (; *rest >= '0' && *rest <= '9'; rest++, fd++)
        if (fd < 6) frac = frac * 10 + (*rest - '0'), scale /= 10;
      if (fd == 0) return false;
    }
    if (*rest != '\0') return false;
    anchor = secs * 1000000 + frac * scale;
  }
  *wall_ms = (days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se) * 1000;
  *anchor_us = anchor;
  *from_start = none;
  return true;
}

Backend* sdl_backend(void) {
  static bool read = false;
  if (!read) {
    read = true;
    the_window.read_fixed_start();
  }
  return &the_window;
}

double sdl_first_still_picture_ms(void) {
  return the_window.first_still_us < 0 ? -1 : the_window.first_still_us / 1000;
}

double sdl_first_picture_ms(void) {
  return the_window.first_picture_us < 0 ? -1 : the_window.first_picture_us / 1000;
}
