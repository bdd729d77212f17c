// SPDX-License-Identifier: MIT
// The page's key table: browser key-downs (KeyboardEvent code and key)
// against the words a US enhanced keyboard's BIOS gives, worked out here
// from the keyboard itself rather than from the table.
#include <gtest/gtest.h>

#include <cstdint>

#include "controls/keys.h"
#include "controls/mouse_keys.h"
#include "backend/web/web_keys.h"

namespace {

constexpr uint16_t bios(uint8_t scan, uint8_t ch) { return (uint16_t)(scan << 8 | ch); }
const uint16_t SENTINEL = 0xBEEF;

struct Case {
  const char* code;
  const char* key;
  uint16_t word;
};

// Keys that give a word whatever the locks (their `key` is a name), the
// typing keys (their `key` is the character, in the player's layout) and
// the pad: digits with Num Lock on, editing keys with it off.
const Case cases[] = {
    {"Enter", "Enter", bios(0x1C, 0x0D)},        {"NumpadEnter", "Enter", bios(0xE0, 0x0D)},
    {"Backspace", "Backspace", bios(0x0E, 0x08)}, {"Tab", "Tab", bios(0x0F, 0x09)},
    {"Escape", "Escape", bios(0x01, 0x1B)},      {"ArrowUp", "ArrowUp", bios(0x48, 0xE0)},
    {"ArrowDown", "ArrowDown", bios(0x50, 0xE0)}, {"ArrowLeft", "ArrowLeft", bios(0x4B, 0xE0)},
    {"ArrowRight", "ArrowRight", bios(0x4D, 0xE0)}, {"Home", "Home", bios(0x47, 0xE0)},
    {"End", "End", bios(0x4F, 0xE0)},            {"PageUp", "PageUp", bios(0x49, 0xE0)},
    {"PageDown", "PageDown", bios(0x51, 0xE0)},  {"Insert", "Insert", bios(0x52, 0xE0)},
    {"Delete", "Delete", bios(0x53, 0xE0)},      {"F1", "F1", bios(0x3B, 0)},
    {"F10", "F10", bios(0x44, 0)},               {"F11", "F11", bios(0x85, 0)},
    {"F12", "F12", bios(0x86, 0)},
    // Typing keys: the character decides, so a French layout's A key types 'q'.
    {"KeyQ", "q", bios(0x10, 'q')},              {"KeyQ", "Q", bios(0x10, 'Q')},
    {"KeyA", "q", bios(0x10, 'q')},              {"Digit1", "!", bios(0x02, '!')},
    {"Space", " ", bios(0x39, ' ')},             {"Minus", "-", bios(0x0C, '-')},
    // A character of code page 437 with no key of its own on the US layout.
    {"Digit2", "\xC3\xA9", bios(0, 0x82)},
    // The pad: Num Lock on types the digit, off gives the pad's editing words.
    {"Numpad7", "7", bios(0x08, '7')},           {"Numpad7", "Home", bios(0x47, 0)},
    {"Numpad5", "Clear", bios(0x4C, 0)},         {"Numpad0", "Insert", bios(0x52, 0)},
    {"NumpadDecimal", "Delete", bios(0x53, 0)},  {"NumpadDecimal", ".", bios(0x34, '.')},
};

TEST(WebKeys, EachKeyDownGivesTheBiosWord) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " / " << c.key);
    uint16_t word = SENTINEL;
    ASSERT_TRUE(web_key_word(c.code, c.key, false, &word));
    EXPECT_EQ(word, c.word) << std::hex << "got 0x" << word << ", want 0x" << c.word;
  }
}

TEST(WebKeys, KeysWithoutAWordLeaveItAlone) {
  const Case none[] = {
      {"ShiftLeft", "Shift", 0}, {"ControlLeft", "Control", 0}, {"CapsLock", "CapsLock", 0},
      {"NumLock", "NumLock", 0}, {"F13", "F13", 0},             {"Quote", "Dead", 0},
      // The euro sign is not in code page 437; two characters are no key.
      {"KeyE", "\xE2\x82\xAC", 0}, {"KeyE", "ab", 0}, {"KeyE", "", 0},
      // Broken UTF-8 from the page must not type anything.
      {"KeyE", "\xC3", 0},
  };
  for (const Case& c : none) {
    uint16_t word = SENTINEL;
    EXPECT_FALSE(web_key_word(c.code, c.key, false, &word)) << c.code << " / " << c.key;
    EXPECT_EQ(word, SENTINEL) << c.code;
  }
}

TEST(WebKeys, AltEnterBelongsToThePage) {
  for (const char* code : {"Enter", "NumpadEnter"}) {
    uint16_t word = SENTINEL;
    EXPECT_TRUE(web_key_toggles_fullscreen(code, true)) << code;
    EXPECT_FALSE(web_key_word(code, "Enter", true, &word)) << code;
    EXPECT_EQ(word, SENTINEL);
    EXPECT_FALSE(web_key_toggles_fullscreen(code, false)) << code;
  }
  // Alt with any other key still reaches the game.
  EXPECT_FALSE(web_key_toggles_fullscreen("KeyH", true));
}

// Alt chords as the BIOS gives them: character 0 with the letter's scan
// code, the top row's codes of its own; the other keys with Alt as without.
TEST(WebKeys, AltChordsGiveTheBiosAltWords) {
  const Case alt[] = {
      {"KeyH", "h", bios(0x23, 0)},   {"KeyQ", "Q", bios(0x10, 0)},
      // The layout's letter, as in the window: a French A key is Alt+Q.
      {"KeyA", "q", bios(0x10, 0)},
      // No plain letter (a Mac's Option types one): the key's place.
      {"KeyA", "Ã¥", bios(0x1E, 0)},
      {"Digit1", "1", bios(0x78, 0)}, {"Digit0", "0", bios(0x81, 0)},
      {"Minus", "-", bios(0x82, 0)},  {"Equal", "=", bios(0x83, 0)},
      {"F4", "F4", bios(0x3E, 0)},    {"Escape", "Escape", bios(0x01, 0x1B)},
      {"Space", " ", bios(0x39, ' ')},
  };
  for (const Case& c : alt) {
    SCOPED_TRACE(testing::Message() << "Alt+" << c.code << " / " << c.key);
    uint16_t word = SENTINEL;
    ASSERT_TRUE(web_key_word(c.code, c.key, true, &word));
    EXPECT_EQ(word, c.word) << std::hex << "got 0x" << word << ", want 0x" << c.word;
  }
}

}  // namespace

// With mouse keys on, the page hands them the whole pad whatever its `key`
// says (Num Lock on or off) and whatever the modifiers, Ctrl with the
// arrows and Ctrl+Space, and nothing else; each word it hands over is one
// they take, with the modifiers held.
TEST(WebKeys, MouseKeysGetThePadAndTheCtrlChordsOnly) {
  const struct {
    const char* code;
    uint16_t word;
  } pad[] = {
      {"Numpad7", bios(0x47, 0)}, {"Numpad8", bios(0x48, 0)}, {"Numpad9", bios(0x49, 0)},
      {"Numpad4", bios(0x4B, 0)}, {"Numpad5", bios(0x4C, 0)}, {"Numpad6", bios(0x4D, 0)},
      {"Numpad1", bios(0x4F, 0)}, {"Numpad2", bios(0x50, 0)}, {"Numpad3", bios(0x51, 0)},
      {"Numpad0", bios(0x52, 0)}, {"NumpadDecimal", bios(0x53, 0)},
  };
  for (const auto& p : pad)
    for (int held = 0; held < 4; held++) {
      SCOPED_TRACE(testing::Message() << p.code << " shift " << (held & 1) << " ctrl " << (held >> 1));
      uint16_t word = SENTINEL;
      unsigned mods = 99;
      ASSERT_TRUE(web_mouse_key(p.code, held & 1, held & 2, &word, &mods));
      EXPECT_EQ(word, p.word);
      EXPECT_EQ(mods, ((held & 1) ? KEYMOD_SHIFT : 0u) | ((held & 2) ? KEYMOD_CTRL : 0u));
      mouse_keys::KeyMouse km;
      EXPECT_TRUE(km.key({word, mods}, 100, 100).taken);
    }

  const struct {
    const char* code;
    bool shift, ctrl, taken;
  } others[] = {
      {"ArrowUp", false, true, true},     {"ArrowDown", false, true, true},
      {"ArrowLeft", false, true, true},   {"ArrowRight", true, true, true},
      {"Space", false, true, true},       {"ArrowUp", false, false, false},
      {"ArrowLeft", true, false, false},  {"Space", false, false, false},
      {"Space", true, false, false},      {"KeyH", false, true, false},
      {"Digit5", false, false, false},    {"NumpadAdd", false, false, false},
      {"NumpadEnter", false, false, false}, {"Home", false, true, false},
      {"Enter", false, false, false},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(testing::Message() << o.code << " shift " << o.shift << " ctrl " << o.ctrl);
    uint16_t word = SENTINEL;
    unsigned mods = 0;
    ASSERT_EQ(web_mouse_key(o.code, o.shift, o.ctrl, &word, &mods), o.taken);
    if (!o.taken) {
      EXPECT_EQ(word, SENTINEL);
      continue;
    }
    mouse_keys::KeyMouse km;
    EXPECT_TRUE(km.key({word, mods}, 100, 100).taken);
  }
}
