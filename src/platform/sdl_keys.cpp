#include "platform/sdl_keys.h"

#include "platform/keys.h"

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
