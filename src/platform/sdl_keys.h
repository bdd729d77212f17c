// The window's keyboard: which SDL key-downs reach the game as BIOS key
// words (scan code << 8 | character code) and which the window keeps.
#pragma once
#include <SDL_keycode.h>

#include <cstdint>

// Alt+Enter (either Enter) and F11 (with any modifier) switch the window
// to and from the full screen, as desktop programs do; the game never sees
// them. The game has no use for F11, so nothing of it is lost.
bool sdl_key_toggles_fullscreen(SDL_Keycode sym, uint16_t mod);

// The key word of a key-down that gives no text: the editing and
// function keys, and the numeric pad while Num Lock is off. False for a
// key whose character arrives through SDL's text input instead (letters,
// digits, space, the pad with Num Lock on), for one the game has no word
// for, and for the full-screen toggle.
bool sdl_key_word(SDL_Keycode sym, uint16_t mod, uint16_t* word);
