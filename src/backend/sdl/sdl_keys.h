// SPDX-License-Identifier: MIT
// The window's keyboard: which SDL key-downs reach the game as BIOS key
// words (scan code << 8 | character code), which leave it to SDL's text
// input, and which the window keeps.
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

// Alt or Ctrl held with a letter key, or Alt with a key of the top row
// (1..9, 0, -, =): the BIOS word of the chord, character 0 with the
// letter's scan code for Alt (the top row has Alt codes of its own, 0x78
// to 0x83), the control character for Ctrl. SDL still sends the key's text
// after the key-down (with Alt at least); the chord's word takes its place.
//
// SDL reports the key right of the space bar as right Alt whether the
// layout makes it Alt (US) or AltGr, which types the third character of a
// key ('@' on a German Q). So:
//   alt_or_ctrl  left Alt (Alt wins over Ctrl, as on the BIOS), or Ctrl
//                alone: the word stands and the key's text is dropped;
//   right_alt    right Alt without left Alt, Ctrl or not (Windows sends
//                AltGr as Ctrl and right Alt): the Alt word stands if the
//                text that follows is the key's own character
//                (sdl_text_is_keys_own) or none comes; any other text was
//                typed by AltGr and is typed instead of the word;
//   none         no chord: *word is left alone and the text is typed as it
//                comes. So is a key whose layout's AltGr SDL does report
//                as such (KMOD_MODE), and Alt or Ctrl with other keys.
enum class SdlChord { none, alt_or_ctrl, right_alt };
SdlChord sdl_key_chord(SDL_Keycode sym, uint16_t mod, uint16_t* word);

// With mouse keys on: the BIOS word and the modifiers (KEYMOD_SHIFT,
// KEYMOD_CTRL of keys.h) of a key-down that mouse keys take: the numeric
// pad's digits and point, whatever Num Lock says, and the grey arrows and
// the space bar with Ctrl held. False for every other key, which goes its
// usual way. The text SDL sends after a taken key is not typed.
bool sdl_mouse_key(SDL_Keycode sym, uint16_t mod, uint16_t* word, unsigned* mods);

// Whether utf8 is one character that the key gives unchanged: its letter
// in either case, or its digit, - or =. Right Alt that changes nothing is
// Alt.
bool sdl_text_is_keys_own(SDL_Keycode sym, const char* utf8);
