// SPDX-License-Identifier: MIT
#include "backend/web/web_keys.h"

#include <cstring>
#include <string>
#include <vector>

#include "controls/keys.h"

namespace {
struct KeyWord {
  const char* code;
  uint16_t word;
};

// Keys that mean the same whatever the locks: the grey editing keys carry
// character 0xE0 as an enhanced keyboard's BIOS gives them, the function
// keys character 0.
const KeyWord named[] = {
    {"Enter", KEY_ENTER},      {"NumpadEnter", 0xE00D}, {"Backspace", KEY_BACKSPACE},
    {"Tab", KEY_TAB},          {"Escape", KEY_ESC},     {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},   {"ArrowLeft", KEY_LEFT}, {"ArrowRight", KEY_RIGHT},
    {"Home", KEY_HOME},        {"End", KEY_END},        {"PageUp", KEY_PGUP},
    {"PageDown", KEY_PGDN},    {"Insert", KEY_INS},     {"Delete", KEY_DEL},
    {"F1", 0x3B00},            {"F2", 0x3C00},          {"F3", 0x3D00},
    {"F4", 0x3E00},            {"F5", 0x3F00},          {"F6", 0x4000},
    {"F7", 0x4100},            {"F8", 0x4200},          {"F9", 0x4300},
    {"F10", 0x4400},           {"F11", 0x8500},         {"F12", 0x8600},
};

// The numeric pad with Num Lock off: its editing keys with character 0,
// as in the window. With Num Lock on the pad types digits.
const KeyWord pad_unlocked[] = {
    {"Numpad7", 0x4700}, {"Numpad8", 0x4800}, {"Numpad9", 0x4900},
    {"Numpad4", 0x4B00}, {"Numpad5", 0x4C00}, {"Numpad6", 0x4D00},
    {"Numpad1", 0x4F00}, {"Numpad2", 0x5000}, {"Numpad3", 0x5100},
    {"Numpad0", 0x5200}, {"NumpadDecimal", 0x5300},
};

template <size_t N>
bool look_up(const KeyWord (&table)[N], const char* code, uint16_t* word) {
  for (const KeyWord& k : table)
    if (std::strcmp(k.code, code) == 0) {
      *word = k.word;
      return true;
    }
  return false;
}

// The one character a `key` value stands for, or -1 when it is a name
// ("Home", "Unidentified", "Dead") or not one code point of UTF-8.
long single_char(const char* key) {
  std::vector<uint32_t> cps;
  if (!key_utf8_decode(key, &cps) || cps.size() != 1) return -1;
  return (long)cps[0];
}

// Alt with a letter key or a key of the top row, as the window and the
// BIOS give it: character 0 with the letter's scan code (where the US
// layout has the letter the player's layout puts on the key, as in the
// window; the key's place when its `key` is no plain letter, as with a
// Mac's Option), or the top row's own Alt codes, 0x78 for 1 to 0x83 for =.
bool alt_chord(const char* code, const char* key, uint16_t* word) {
  long cp = single_char(key);
  if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
  if (!(cp >= 'a' && cp <= 'z') && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' &&
      code[3] <= 'Z' && code[4] == 0)
    cp = code[3] - 'A' + 'a';
  if (cp >= 'a' && cp <= 'z') {
    *word = (uint16_t)(key_of_char((uint8_t)cp) & 0xFF00);
    return true;
  }
  static const char* const row[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
                                    "Digit7", "Digit8", "Digit9", "Digit0", "Minus",  "Equal"};
  for (size_t i = 0; i < sizeof row / sizeof row[0]; i++)
    if (std::strcmp(code, row[i]) == 0) {
      *word = (uint16_t)((0x78 + i) << 8);
      return true;
    }
  return false;
}
}  // namespace

bool web_key_toggles_fullscreen(const char* code, bool alt) {
  return alt && (std::strcmp(code, "Enter") == 0 || std::strcmp(code, "NumpadEnter") == 0);
}

bool web_mouse_key(const char* code, bool shift, bool ctrl, uint16_t* word, unsigned* mods) {
  uint16_t w = 0;
  // The pad reads as with Num Lock off whatever its `key` says: mouse keys
  // tell its keys by their scan codes, as in the window.
  bool pad = look_up(pad_unlocked, code, &w);
  bool arrow = !pad && ctrl && std::strncmp(code, "Arrow", 5) == 0 && look_up(named, code, &w);
  bool space = ctrl && std::strcmp(code, "Space") == 0;
  if (space) w = 0x3920;
  if (!pad && !arrow && !space) return false;
  *word = w;
  *mods = (shift ? KEYMOD_SHIFT : 0u) | (ctrl ? KEYMOD_CTRL : 0u);
  return true;
}

bool web_key_word(const char* code, const char* key, bool alt, uint16_t* word) {
  if (web_key_toggles_fullscreen(code, alt)) return false;
  if (look_up(named, code, word)) return true;
  if (alt && alt_chord(code, key, word)) return true;
  long cp = single_char(key);
  if (cp >= 0) {
    int c = key_cp437_from_unicode((uint32_t)cp);
    if (c < 0) return false;
    *word = key_of_char((uint8_t)c);
    return true;
  }
  // A pad key that names no character: Num Lock is off.
  return look_up(pad_unlocked, code, word);
}
