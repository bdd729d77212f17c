// SPDX-License-Identifier: MIT
// The keyboard as the BIOS reports it: characters of code page 437 with
// the scan codes of a US enhanced keyboard. Shared by the backends, which
// turn their own key events into these codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The code page 437 code of a Unicode character, or -1 when the code page
// has none. Control characters give -1: typed text never carries them.
int key_cp437_from_unicode(uint32_t cp);

// Decodes UTF-8 text into code points. False on a malformed sequence.
bool key_utf8_decode(const std::string& text, std::vector<uint32_t>* out);

// The key word (scan code << 8 | character code) of a typed character of
// code page 437. Characters the US layout has no key for get scan code 0,
// as when typed on the numeric pad with Alt held.
uint16_t key_of_char(uint8_t c);

// Modifier keys held with a key, for the keys whose BIOS word does not
// tell (Ctrl+Space reads as Space).
enum : unsigned { KEYMOD_SHIFT = 1, KEYMOD_CTRL = 2 };

// The key word of a named key: enter, backspace, esc, tab, space, f1..f12,
// up, down, left, right, home, end, pgup, pgdn, ins, del, hash for the
// '#' key, and the numeric pad kp0..kp9 and kp. as it reads with Num Lock
// off (any case). The arrows, space and the pad also take "ctrl+" and
// "shift+" before them, giving the word the BIOS gives for the chord;
// *mods (when not null) then has the modifiers named. False for an
// unknown name.
bool key_of_name(const std::string& name, uint16_t* key, unsigned* mods = nullptr);

// Keys as a BIOS reports them, for the backends' key-down events.
enum : uint16_t {
  KEY_ENTER = 0x1C0D, KEY_BACKSPACE = 0x0E08, KEY_ESC = 0x011B, KEY_TAB = 0x0F09,
  KEY_UP = 0x48E0, KEY_DOWN = 0x50E0, KEY_LEFT = 0x4BE0, KEY_RIGHT = 0x4DE0,
  KEY_HOME = 0x47E0, KEY_END = 0x4FE0, KEY_PGUP = 0x49E0, KEY_PGDN = 0x51E0,
  KEY_INS = 0x52E0, KEY_DEL = 0x53E0,
};
// Function key n (1..12): character 0 with its scan code.
uint16_t key_function(int n);
