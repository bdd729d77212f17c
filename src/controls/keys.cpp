// SPDX-License-Identifier: MIT
#include "controls/keys.h"

#include <cctype>

// Code page 437, codes 128..255, by the Unicode character each one shows.
static const uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Printable ASCII stands for itself; anything else is searched for in the table, whose index plus
// 128 is the code. U+00E9 sits at index 2 and gives 130. Control characters and 0x7F are in
// neither, so they end at -1.
int key_cp437_from_unicode(uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return (int)cp;
  for (int i = 0; i < 128; i++)
    if (cp437_high[i] == cp) return 128 + i;
  return -1;
}

// The list is emptied first and filled as characters pass, so after false it still holds those
// decoded before the bad sequence. Empty text is valid and gives an empty list.
bool key_utf8_decode(const std::string& text, std::vector<uint32_t>* out) {
  out->clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    uint8_t b = (uint8_t)text[i];
    uint32_t cp;
    int more;
    if (b < 0x80) { cp = b; more = 0; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; more = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; more = 2; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; more = 3; }
    else return false;
    // The last byte of the sequence would be at i + more; refusing here keeps the loop below
    // inside the text.
    if (i + more >= n && more > 0) return false;
    for (int k = 1; k <= more; k++) {
      uint8_t c = (uint8_t)text[i + k];
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // The index is the number of continuation bytes: C0 80 decodes to 0 with one of them, under
    // the least of 0x80, and is refused.
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += more + 1;
  }
  return true;
}

// Scan codes of the US layout for the printable ASCII characters 32..126.
static uint8_t ascii_scan(uint8_t c) {
  // Each row is paired with its shifted twin, and the same index means the same key, so both
  // strings must keep the same length and order.
  static const char row_digits[] = "1234567890-=";
  static const char row_digits_shift[] = "!@#$%^&*()_+";
  static const char row_q[] = "qwertyuiop[]";
  static const char row_q_shift[] = "QWERTYUIOP{}";
  static const char row_a[] = "asdfghjkl;'`";
  static const char row_a_shift[] = "ASDFGHJKL:\"~";
  static const char row_z[] = "zxcvbnm,./";
  static const char row_z_shift[] = "ZXCVBNM<>?";
  if (c == ' ') return 0x39;
  if (c == '\\' || c == '|') return 0x2B;
  // Scan codes run on along a row, so the index is added to the row's first code: 'e' is at index
  // 2 of its row and gives 0x12.
  for (int i = 0; i < 12; i++) {
    if (c == (uint8_t)row_digits[i] || c == (uint8_t)row_digits_shift[i]) return (uint8_t)(0x02 + i);
    if (c == (uint8_t)row_q[i] || c == (uint8_t)row_q_shift[i]) return (uint8_t)(0x10 + i);
    if (c == (uint8_t)row_a[i] || c == (uint8_t)row_a_shift[i]) return (uint8_t)(0x1E + i);
  }
  // This row has only ten keys; taken into the loop above, index 11 would read past its strings.
  for (int i = 0; i < 10; i++)
    if (c == (uint8_t)row_z[i] || c == (uint8_t)row_z_shift[i]) return (uint8_t)(0x2C + i);
  return 0;
}

uint16_t key_of_char(uint8_t c) {
  switch (c) {
    case 8: return KEY_BACKSPACE;
    case 9: return KEY_TAB;
    case 13: return KEY_ENTER;
    case 27: return KEY_ESC;
    default: break;
  }
  // Codes outside 32..126 keep scan code 0: 'A' becomes 0x1E41, while 0x82 becomes 0x0082.
  uint8_t scan = (c >= 32 && c < 127) ? ascii_scan(c) : 0;
  return (uint16_t)(scan << 8 | c);
}

uint16_t key_function(int n) {
  // F1 gives 0x3B00 and F10 0x4400; F11 and F12 do not follow on from these, so they are set
  // apart. Other numbers give 0.
  if (n >= 1 && n <= 10) return (uint16_t)((0x3A + n) << 8);
  if (n == 11) return 0x8500;
  if (n == 12) return 0x8600;
  return 0;
}

// The numeric pad: its scan code, its word with Ctrl held, and the
// character it types with Num Lock on or Shift held.
namespace {
struct PadName {
  const char* name;
  uint8_t scan, ctrl_scan;
  char ch;
};
const PadName pad_names[] = {
    {"kp7", 0x47, 0x77, '7'}, {"kp8", 0x48, 0x8D, '8'}, {"kp9", 0x49, 0x84, '9'},
    {"kp4", 0x4B, 0x73, '4'}, {"kp5", 0x4C, 0x8F, '5'}, {"kp6", 0x4D, 0x74, '6'},
    {"kp1", 0x4F, 0x75, '1'}, {"kp2", 0x50, 0x91, '2'}, {"kp3", 0x51, 0x76, '3'},
    {"kp0", 0x52, 0x92, '0'}, {"kp.", 0x53, 0x93, '.'},
};
// The grey arrows with Ctrl held.
const struct { const char* name; uint16_t ctrl_key; } ctrl_arrows[] = {
    {"up", 0x8DE0}, {"down", 0x91E0}, {"left", 0x73E0}, {"right", 0x74E0}};

// Names must already be in lower case, and *key is written only when one matches.
bool plain_key_of_name(const std::string& s, uint16_t* key) {
  static const struct { const char* name; uint16_t key; } named[] = {
      {"enter", KEY_ENTER}, {"backspace", KEY_BACKSPACE}, {"esc", KEY_ESC},
      {"tab", KEY_TAB},     {"space", 0x3920},            {"up", KEY_UP},
      {"down", KEY_DOWN},   {"left", KEY_LEFT},           {"right", KEY_RIGHT},
      {"home", KEY_HOME},   {"end", KEY_END},             {"pgup", KEY_PGUP},
      {"pgdn", KEY_PGDN},   {"ins", KEY_INS},             {"del", KEY_DEL},
  };
  for (const auto& k : named)
    if (s == k.name) { *key = k.key; return true; }
  for (const PadName& p : pad_names)
    if (s == p.name) { *key = (uint16_t)(p.scan << 8); return true; }
  // A '#' that begins a word starts a script's comment; this types it.
  if (s == "hash") { *key = key_of_char('#'); return true; }
  if (s.size() >= 2 && s.size() <= 3 && s[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < s.size(); i++) {
      if (!std::isdigit((unsigned char)s[i])) return false;
      n = n * 10 + (s[i] - '0');
    }
    // Without this, "f01" would pass as F1. Numbers from 13 to 99 fall through to the final false.
    if (s[1] == '0') return false;
    if (n >= 1 && n <= 12) { *key = key_function(n); return true; }
  }
  return false;
}
}  // namespace

// Strips the modifiers from the lowered name, looks up the bare key, then changes its word to suit
// the chord. Nothing is written through the pointers unless the whole name is accepted.
bool key_of_name(const std::string& name, uint16_t* key, unsigned* mods) {
  std::string s;
  for (char ch : name) s += (char)std::tolower((unsigned char)ch);
  unsigned held = 0;
  for (;;) {
    // The prefixes may come in either order, but each only once: a second "ctrl+" stays in the
    // name and makes the lookup fail.
    if (s.compare(0, 5, "ctrl+") == 0 && !(held & KEYMOD_CTRL)) {
      held |= KEYMOD_CTRL;
      s.erase(0, 5);
    } else if (s.compare(0, 6, "shift+") == 0 && !(held & KEYMOD_SHIFT)) {
      held |= KEYMOD_SHIFT;
      s.erase(0, 6);
    } else {
      break;
    }
  }
  uint16_t word;
  if (!plain_key_of_name(s, &word)) return false;
  if (held) {
    // Only the keys whose chords mouse keys use take modifiers.
    const PadName* pad = nullptr;
    for (const PadName& p : pad_names)
      if (s == p.name) pad = &p;
    bool arrow = false;
    for (const auto& a : ctrl_arrows)
      if (s == a.name) {
        arrow = true;
        // With Shift alone an arrow keeps its plain word, and only the modifiers tell the
        // difference.
        if (held & KEYMOD_CTRL) word = a.ctrl_key;
      }
    if (pad) {
      // Ctrl wins over Shift: "ctrl+shift+kp4" gives 0x7300, as "ctrl+kp4" does, while "shift+kp4"
      // gives 0x4B34.
      if (held & KEYMOD_CTRL) word = (uint16_t)(pad->ctrl_scan << 8);
      else word = (uint16_t)(pad->scan << 8 | (uint8_t)pad->ch);
    } else if (!arrow && s != "space") {
      return false;
    }
  }
  *key = word;
  if (mods) *mods = held;
  return true;
}
