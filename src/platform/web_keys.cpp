#include "platform/web_keys.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/keys.h"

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
  if (!utf8_decode(key, &cps) || cps.size() != 1) return -1;
  return (long)cps[0];
}
}  // namespace

bool web_key_toggles_fullscreen(const char* code, bool alt) {
  return alt && (std::strcmp(code, "Enter") == 0 || std::strcmp(code, "NumpadEnter") == 0);
}

bool web_key_word(const char* code, const char* key, bool alt, uint16_t* word) {
  if (web_key_toggles_fullscreen(code, alt)) return false;
  if (look_up(named, code, word)) return true;
  long cp = single_char(key);
  if (cp >= 0) {
    int c = cp437_from_unicode((uint32_t)cp);
    if (c < 0) return false;
    *word = key_of_char((uint8_t)c);
    return true;
  }
  // A pad key that names no character: Num Lock is off.
  return look_up(pad_unlocked, code, word);
}
