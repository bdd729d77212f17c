// The window's key table against the words a US enhanced keyboard's BIOS
// gives (scan code << 8 | character code), worked out here from the
// keyboard itself rather than from the table.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cstdint>
#include <vector>

#include "platform/sdl_keys.h"

namespace {

constexpr uint16_t bios(uint8_t scan, uint8_t ch) { return (uint16_t)(scan << 8 | ch); }

struct Case {
  const char* name;
  SDL_Keycode sym;
  uint16_t word;
};

// Keys that give a word whatever Num Lock says. The grey editing keys of
// the enhanced keyboard read back with character 0xE0, the function keys
// with character 0; F12 came later and got a scan code of its own (F11,
// its twin, belongs to the window: see below).
const Case named_keys[] = {
    {"Enter", SDLK_RETURN, bios(0x1C, 0x0D)},
    {"keypad Enter", SDLK_KP_ENTER, bios(0xE0, 0x0D)},
    {"Backspace", SDLK_BACKSPACE, bios(0x0E, 0x08)},
    {"Tab", SDLK_TAB, bios(0x0F, 0x09)},
    {"Esc", SDLK_ESCAPE, bios(0x01, 0x1B)},
    {"Up", SDLK_UP, bios(0x48, 0xE0)},
    {"Down", SDLK_DOWN, bios(0x50, 0xE0)},
    {"Left", SDLK_LEFT, bios(0x4B, 0xE0)},
    {"Right", SDLK_RIGHT, bios(0x4D, 0xE0)},
    {"Home", SDLK_HOME, bios(0x47, 0xE0)},
    {"End", SDLK_END, bios(0x4F, 0xE0)},
    {"PgUp", SDLK_PAGEUP, bios(0x49, 0xE0)},
    {"PgDn", SDLK_PAGEDOWN, bios(0x51, 0xE0)},
    {"Insert", SDLK_INSERT, bios(0x52, 0xE0)},
    {"Delete", SDLK_DELETE, bios(0x53, 0xE0)},
    {"F1", SDLK_F1, bios(0x3B, 0)},
    {"F2", SDLK_F2, bios(0x3C, 0)},
    {"F3", SDLK_F3, bios(0x3D, 0)},
    {"F4", SDLK_F4, bios(0x3E, 0)},
    {"F5", SDLK_F5, bios(0x3F, 0)},
    {"F6", SDLK_F6, bios(0x40, 0)},
    {"F7", SDLK_F7, bios(0x41, 0)},
    {"F8", SDLK_F8, bios(0x42, 0)},
    {"F9", SDLK_F9, bios(0x43, 0)},
    {"F10", SDLK_F10, bios(0x44, 0)},
    {"F12", SDLK_F12, bios(0x86, 0)},
};

// The numeric pad with Num Lock off: the pad's own scan codes (the same
// as the grey keys', 5 has 0x4C) with character 0, which is how a program
// tells the two pads apart.
const Case pad_keys[] = {
    {"pad 7 Home", SDLK_KP_7, bios(0x47, 0)}, {"pad 8 Up", SDLK_KP_8, bios(0x48, 0)},
    {"pad 9 PgUp", SDLK_KP_9, bios(0x49, 0)}, {"pad 4 Left", SDLK_KP_4, bios(0x4B, 0)},
    {"pad 5", SDLK_KP_5, bios(0x4C, 0)},      {"pad 6 Right", SDLK_KP_6, bios(0x4D, 0)},
    {"pad 1 End", SDLK_KP_1, bios(0x4F, 0)},  {"pad 2 Down", SDLK_KP_2, bios(0x50, 0)},
    {"pad 3 PgDn", SDLK_KP_3, bios(0x51, 0)}, {"pad 0 Ins", SDLK_KP_0, bios(0x52, 0)},
    {"pad . Del", SDLK_KP_PERIOD, bios(0x53, 0)},
};

const uint16_t SENTINEL = 0xBEEF;

TEST(SdlKeys, NamedKeysGiveTheirWordWithNumLockOffOrOn) {
  for (uint16_t mod : {(uint16_t)KMOD_NONE, (uint16_t)KMOD_NUM}) {
    for (const Case& c : named_keys) {
      SCOPED_TRACE(testing::Message() << c.name << " mod " << mod);
      uint16_t word = SENTINEL;
      ASSERT_TRUE(sdl_key_word(c.sym, mod, &word));
      EXPECT_EQ(word, c.word) << std::hex << "got 0x" << word << ", want 0x" << c.word;
    }
  }
}

TEST(SdlKeys, NoTwoKeysShareAWord) {
  // Backspace read as Delete (or one pad key for another) would still
  // "work" in most places and quietly break the name entry.
  std::vector<const Case*> all;
  for (const Case& c : named_keys) all.push_back(&c);
  for (const Case& c : pad_keys) all.push_back(&c);
  std::vector<uint16_t> words;
  for (const Case* c : all) {
    uint16_t word = 0;
    ASSERT_TRUE(sdl_key_word(c->sym, KMOD_NONE, &word)) << c->name;
    for (size_t j = 0; j < words.size(); j++)
      EXPECT_NE(words[j], word) << c->name << " has the word of " << all[j]->name;
    words.push_back(word);
  }
}

TEST(SdlKeys, NumericPadIsEditingKeysOnlyWithNumLockOff) {
  for (const Case& c : pad_keys) {
    SCOPED_TRACE(c.name);
    uint16_t word = SENTINEL;
    ASSERT_TRUE(sdl_key_word(c.sym, KMOD_NONE, &word));
    EXPECT_EQ(word, c.word) << std::hex << "got 0x" << word << ", want 0x" << c.word;
    // Num Lock on: the pad types its digit, which arrives as text.
    word = SENTINEL;
    EXPECT_FALSE(sdl_key_word(c.sym, KMOD_NUM, &word));
    EXPECT_EQ(word, SENTINEL) << "a key that gives no word must leave it alone";
    // Either lock state counts, whatever else is held.
    EXPECT_FALSE(sdl_key_word(c.sym, KMOD_NUM | KMOD_CAPS, &word));
    EXPECT_TRUE(sdl_key_word(c.sym, KMOD_CAPS, &word));
  }
}

TEST(SdlKeys, TypingKeysAreLeftToTextInput) {
  // Their characters come through SDL's text input, in the player's
  // layout; a word here as well would type every letter twice.
  const SDL_Keycode typing[] = {
      SDLK_a, SDLK_m, SDLK_z, SDLK_0, SDLK_5, SDLK_9, SDLK_SPACE, SDLK_MINUS,
      SDLK_PERIOD, SDLK_SLASH, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_KP_MULTIPLY,
      SDLK_KP_DIVIDE,
  };
  for (uint16_t mod : {(uint16_t)KMOD_NONE, (uint16_t)KMOD_NUM, (uint16_t)KMOD_SHIFT}) {
    for (SDL_Keycode sym : typing) {
      uint16_t word = SENTINEL;
      EXPECT_FALSE(sdl_key_word(sym, mod, &word)) << "key " << sym << " mod " << mod;
      EXPECT_EQ(word, SENTINEL);
    }
  }
  // Keys the game has no word for at all.
  for (SDL_Keycode sym : {SDLK_LSHIFT, SDLK_LCTRL, SDLK_LALT, SDLK_CAPSLOCK, SDLK_NUMLOCKCLEAR,
                          SDLK_F13, SDLK_PRINTSCREEN}) {
    uint16_t word = SENTINEL;
    EXPECT_FALSE(sdl_key_word(sym, KMOD_NONE, &word)) << "key " << sym;
  }
}

TEST(SdlKeys, AltEnterAndF11BelongToTheWindow) {
  const struct {
    const char* name;
    SDL_Keycode sym;
    uint16_t mod;
    bool toggles;
  } cases[] = {
      {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, true},
      {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, true},
      {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, true},
      {"Alt+Enter with Num Lock", SDLK_RETURN, KMOD_LALT | KMOD_NUM, true},
      {"Enter", SDLK_RETURN, KMOD_NONE, false},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, false},
      {"Shift+keypad Enter", SDLK_KP_ENTER, KMOD_LSHIFT, false},
      {"Alt+Tab", SDLK_TAB, KMOD_LALT, false},
      {"F11", SDLK_F11, KMOD_NONE, true},
      {"Shift+F11", SDLK_F11, KMOD_LSHIFT, true},
      {"Alt+F11", SDLK_F11, KMOD_LALT, true},
      {"F12", SDLK_F12, KMOD_NONE, false},
      {"F10", SDLK_F10, KMOD_NONE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sdl_key_toggles_fullscreen(c.sym, c.mod), c.toggles);
    uint16_t word = SENTINEL;
    // The toggle never reaches the game; every other key here does.
    EXPECT_EQ(sdl_key_word(c.sym, c.mod, &word), !c.toggles);
    if (c.toggles) {
      EXPECT_EQ(word, SENTINEL);
    }
  }
}

}  // namespace
