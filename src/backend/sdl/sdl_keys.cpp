// SPDX-License-Identifier: MIT
#include "backend/sdl/sdl_keys.h"

#include "controls/keys.h"

namespace {
struct KeyWord {
  SDL_Keycode sym;
  uint16_t word;
};
}  // namespace

// Keys that mean the same whatever the locks: the grey editing keys carry
// character 0xE0 as an enhanced keyboard's BIOS gives them, the function
// keys character 0.
static const KeyWord named[] = {
    {SDLK_RETURN, KEY_ENTER}, {SDLK_KP_ENTER, 0xE00D},  {SDLK_BACKSPACE, KEY_BACKSPACE},
    {SDLK_TAB, KEY_TAB},      {SDLK_ESCAPE, KEY_ESC},   {SDLK_UP, KEY_UP},
    {SDLK_DOWN, KEY_DOWN},    {SDLK_LEFT, KEY_LEFT},    {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_HOME, KEY_HOME},    {SDLK_END, KEY_END},      {SDLK_PAGEUP, KEY_PGUP},
    {SDLK_PAGEDOWN, KEY_PGDN}, {SDLK_INSERT, KEY_INS},  {SDLK_DELETE, KEY_DEL},
    {SDLK_F1, 0x3B00},        {SDLK_F2, 0x3C00},        {SDLK_F3, 0x3D00},
    {SDLK_F4, 0x3E00},        {SDLK_F5, 0x3F00},        {SDLK_F6, 0x4000},
    {SDLK_F7, 0x4100},        {SDLK_F8, 0x4200},        {SDLK_F9, 0x4300},
    {SDLK_F10, 0x4400},       {SDLK_F12, 0x8600},
};

// The numeric pad with Num Lock off: its editing keys with character 0,
// so a game that tells the pads apart still can. With Num Lock on the pad
// types digits, which come as text.
static const KeyWord pad_unlocked[] = {
    {SDLK_KP_7, 0x4700}, {SDLK_KP_8, 0x4800}, {SDLK_KP_9, 0x4900},
    {SDLK_KP_4, 0x4B00}, {SDLK_KP_5, 0x4C00}, {SDLK_KP_6, 0x4D00},
    {SDLK_KP_1, 0x4F00}, {SDLK_KP_2, 0x5000}, {SDLK_KP_3, 0x5100},
    {SDLK_KP_0, 0x5200}, {SDLK_KP_PERIOD, 0x5300},
};

template <size_t N>
static bool look_up(const KeyWord (&table)[N], SDL_Keycode sym, uint16_t* word) {
  for (const KeyWord& k : table)
    if (k.sym == sym) {
      *word = k.word;
      return true;
    }
  return false;
}

bool sdl_key_toggles_fullscreen(SDL_Keycode sym, uint16_t mod) {
  if (sym == SDLK_F11) return true;
  return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT);
}

bool sdl_key_word(SDL_Keycode sym, uint16_t mod, uint16_t* word) {
  if (sdl_key_toggles_fullscreen(sym, mod)) return false;
  if (look_up(named, sym, word)) return true;
  return !(mod & KMOD_NUM) && look_up(pad_unlocked, sym, word);
}

static bool is_letter(SDL_Keycode sym) { return sym >= SDLK_a && sym <= SDLK_z; }

// The top row with Alt: codes of its own, from 0x78 for 1 to 0x83 for =.
static bool top_row_alt_scan(SDL_Keycode sym, uint8_t* scan) {
  static const SDL_Keycode row[] = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,     SDLK_6,
                                    SDLK_7, SDLK_8, SDLK_9, SDLK_0, SDLK_MINUS, SDLK_EQUALS};
  for (size_t i = 0; i < sizeof row / sizeof row[0]; i++)
    if (row[i] == sym) {
      *scan = (uint8_t)(0x78 + i);
      return true;
    }
  return false;
}

// A letter's scan code is where the US layout has it.
static uint16_t letter_scan_word(SDL_Keycode sym) { return (uint16_t)(key_of_char((uint8_t)sym) & 0xFF00); }

SdlChord sdl_key_chord(SDL_Keycode sym, uint16_t mod, uint16_t* word) {
  if (mod & KMOD_MODE) return SdlChord::none;
  bool left_alt = (mod & KMOD_LALT) != 0, right_alt = (mod & KMOD_RALT) != 0;
  if (left_alt || right_alt) {
    uint8_t scan;
    if (is_letter(sym))
      *word = letter_scan_word(sym);
    else if (top_row_alt_scan(sym, &scan))
      *word = (uint16_t)(scan << 8);
    else
      return SdlChord::none;
    return left_alt ? SdlChord::alt_or_ctrl : SdlChord::right_alt;
  }
  if ((mod & KMOD_CTRL) && is_letter(sym)) {
    *word = (uint16_t)(letter_scan_word(sym) | (sym & 0x1F));
    return SdlChord::alt_or_ctrl;
  }
  return SdlChord::none;
}

bool sdl_mouse_key(SDL_Keycode sym, uint16_t mod, uint16_t* word, unsigned* mods) {
  unsigned held = 0;
  if (mod & KMOD_SHIFT) held |= KEYMOD_SHIFT;
  if (mod & KMOD_CTRL) held |= KEYMOD_CTRL;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  uint16_t w = 0;
  if (look_up(pad_unlocked, sym, &w)) {
    // The pad reads as with Num Lock off: mouse keys tell its keys by
    // their scan codes.
  } else if (ctrl && (sym == SDLK_UP || sym == SDLK_DOWN || sym == SDLK_LEFT || sym == SDLK_RIGHT)) {
    look_up(named, sym, &w);
  } else if (ctrl && sym == SDLK_SPACE) {
    w = 0x3920;
  } else {
    return false;
  }
  *word = w;
  *mods = held;
  return true;
}

bool sdl_text_is_keys_own(SDL_Keycode sym, const char* utf8) {
  if (utf8 == nullptr || utf8[0] == 0 || utf8[1] != 0) return false;
  SDL_Keycode c = (unsigned char)utf8[0];
  uint8_t scan;
  if (is_letter(sym)) return c == sym || c == sym - 'a' + 'A';
  return top_row_alt_scan(sym, &scan) && c == sym;
}
