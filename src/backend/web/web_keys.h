// SPDX-License-Identifier: MIT
// The page's keyboard: which browser key-downs reach the game as BIOS key
// words (scan code << 8 | character code), from the KeyboardEvent's `code`
// (the key's place on the keyboard) and `key` (what it means now). Plain
// data, so that it builds and is tested without a browser.
#pragma once
#include <cstdint>

// Alt+Enter (either Enter) switches the page to and from the full screen,
// as it does the window; the game never sees it.
bool web_key_toggles_fullscreen(const char* code, bool alt);

// The key word of a key-down. A key whose `key` is one printable character
// (letters, digits, space, the numeric pad with Num Lock on) types that
// character, as code page 437 has it; the editing and function keys, and
// the pad with Num Lock off (its `key` then names an editing key), give the
// same words as in the window. Alt (the browser's altKey: AltGr is not
// Alt there) with a letter or a top-row key gives the BIOS Alt word, as the
// window does; Ctrl chords stay the browser's and never come here. False
// for a key the game has no word for,
// for a character outside code page 437 and for the full-screen toggle.
bool web_key_word(const char* code, const char* key, bool alt, uint16_t* word);

// With mouse keys on, the keys they may take, as the window hands them
// over: the whole numeric pad (Numpad0..9, NumpadDecimal) whatever the
// locks and modifiers, Ctrl with the arrows, and Ctrl+Space. *word is the
// word they read (the pad as with Num Lock off), *mods the Shift and Ctrl
// held (KEYMOD_SHIFT, KEYMOD_CTRL of keys.h). False for any other key;
// web/library.js keeps the same list, to keep these keys from the page.
bool web_mouse_key(const char* code, bool shift, bool ctrl, uint16_t* word, unsigned* mods);
