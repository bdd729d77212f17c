// SPDX-License-Identifier: MIT
// The window's key table against the words a US enhanced keyboard's BIOS
// gives (scan code << 8 | character code), worked out here from the
// keyboard itself rather than from the table.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/keys.h"
#include "controls/mouse_keys.h"
#include "backend/sdl/sdl_keys.h"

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

// The letter keys of a US keyboard, row by row, each row's scan codes
// counting up from its first key.
struct Row {
  const char* letters;
  uint8_t first_scan;
};
const Row letter_rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

struct Letter {
  char c;
  uint8_t scan;
};

std::vector<Letter> every_letter() {
  std::vector<Letter> all;
  for (const Row& r : letter_rows)
    for (int i = 0; r.letters[i]; i++) all.push_back({r.letters[i], (uint8_t)(r.first_scan + i)});
  return all;
}

struct ChordCase {
  const char* name;
  SDL_Keycode sym;
  uint16_t mod;
  SdlChord chord;
  uint16_t word;  // when chord is not none
};

void check_chord(const ChordCase& c) {
  SCOPED_TRACE(c.name);
  uint16_t word = SENTINEL;
  EXPECT_EQ(sdl_key_chord(c.sym, c.mod, &word), c.chord);
  EXPECT_EQ(word, c.chord == SdlChord::none ? SENTINEL : c.word)
      << std::hex << "got 0x" << word << ", want 0x" << c.word;
  // A chord is never a plain key word as well: the key would count twice.
  uint16_t plain = SENTINEL;
  if (c.chord != SdlChord::none) {
    EXPECT_FALSE(sdl_key_word(c.sym, c.mod, &plain));
  }
}

// Alt with a letter: character 0 and the letter's scan code, so the main
// loop beeps instead of running the letter's command; shift and the locks
// change nothing, and Alt wins over Ctrl.
TEST(SdlKeys, LeftAltWithALetterIsCharacterZeroAndTheScanCode) {
  ASSERT_EQ(every_letter().size(), 26u);
  for (uint16_t extra : {(uint16_t)KMOD_NONE, (uint16_t)KMOD_LSHIFT, (uint16_t)KMOD_CAPS,
                         (uint16_t)KMOD_NUM, (uint16_t)KMOD_LCTRL}) {
    for (const Letter& l : every_letter()) {
      std::string name = std::string("left Alt+") + l.c + " mod " + std::to_string(extra);
      check_chord({name.c_str(), (SDL_Keycode)l.c, (uint16_t)(KMOD_LALT | extra),
                   SdlChord::alt_or_ctrl, bios(l.scan, 0)});
    }
  }
}

TEST(SdlKeys, CtrlWithALetterIsTheControlCharacter) {
  for (uint16_t ctrl : {(uint16_t)KMOD_LCTRL, (uint16_t)KMOD_RCTRL,
                        (uint16_t)(KMOD_LCTRL | KMOD_LSHIFT)}) {
    for (const Letter& l : every_letter()) {
      std::string name = std::string("Ctrl+") + l.c + " mod " + std::to_string(ctrl);
      check_chord({name.c_str(), (SDL_Keycode)l.c, ctrl, SdlChord::alt_or_ctrl,
                   bios(l.scan, (uint8_t)(l.c - 'a' + 1))});
    }
  }
}

TEST(SdlKeys, ChordsOfNote) {
  const ChordCase cases[] = {
      // The words by heart, against a slip in the rows above.
      {"Alt+A", SDLK_a, KMOD_LALT, SdlChord::alt_or_ctrl, 0x1E00},
      {"Alt+H", SDLK_h, KMOD_LALT, SdlChord::alt_or_ctrl, 0x2300},
      {"Alt+Q", SDLK_q, KMOD_LALT, SdlChord::alt_or_ctrl, 0x1000},
      {"Alt+M", SDLK_m, KMOD_LALT, SdlChord::alt_or_ctrl, 0x3200},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, SdlChord::alt_or_ctrl, 0x1E01},
      {"Ctrl+H is backspace's character", SDLK_h, KMOD_LCTRL, SdlChord::alt_or_ctrl, 0x2308},
      {"Ctrl+M is Enter's character", SDLK_m, KMOD_LCTRL, SdlChord::alt_or_ctrl, 0x320D},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL, SdlChord::alt_or_ctrl, 0x2C1A},
      // The top row with Alt has codes above the keypad's.
      {"Alt+1", SDLK_1, KMOD_LALT, SdlChord::alt_or_ctrl, 0x7800},
      {"Alt+2", SDLK_2, KMOD_LALT, SdlChord::alt_or_ctrl, 0x7900},
      {"Alt+5", SDLK_5, KMOD_LALT, SdlChord::alt_or_ctrl, 0x7C00},
      {"Alt+9", SDLK_9, KMOD_LALT, SdlChord::alt_or_ctrl, 0x8000},
      {"Alt+0", SDLK_0, KMOD_LALT, SdlChord::alt_or_ctrl, 0x8100},
      {"Alt+-", SDLK_MINUS, KMOD_LALT, SdlChord::alt_or_ctrl, 0x8200},
      {"Alt+=", SDLK_EQUALS, KMOD_LALT, SdlChord::alt_or_ctrl, 0x8300},
      {"Alt+Shift+1", SDLK_1, KMOD_LALT | KMOD_LSHIFT, SdlChord::alt_or_ctrl, 0x7800},
      // Right Alt may be AltGr: the same words, decided by the text.
      {"right Alt+H", SDLK_h, KMOD_RALT, SdlChord::right_alt, 0x2300},
      {"right Alt+7", SDLK_7, KMOD_RALT, SdlChord::right_alt, 0x7E00},
      {"AltGr+8 is a bracket on many layouts", SDLK_8, KMOD_RALT, SdlChord::right_alt, 0x7F00},
      {"AltGr as Windows sends it", SDLK_q, KMOD_LCTRL | KMOD_RALT, SdlChord::right_alt, 0x1000},
      {"both Alts", SDLK_h, KMOD_LALT | KMOD_RALT, SdlChord::alt_or_ctrl, 0x2300},
      // No chord: the text is typed, or there is none.
      {"AltGr reported as such", SDLK_q, KMOD_MODE, SdlChord::none, 0},
      {"AltGr with right Alt", SDLK_q, KMOD_MODE | KMOD_RALT, SdlChord::none, 0},
      {"h", SDLK_h, KMOD_NONE, SdlChord::none, 0},
      {"Shift+H", SDLK_h, KMOD_LSHIFT, SdlChord::none, 0},
      {"Caps Lock h", SDLK_h, KMOD_CAPS, SdlChord::none, 0},
      {"Ctrl+1", SDLK_1, KMOD_LCTRL, SdlChord::none, 0},
      {"Alt+space", SDLK_SPACE, KMOD_LALT, SdlChord::none, 0},
      {"Alt+comma", SDLK_COMMA, KMOD_LALT, SdlChord::none, 0},
      {"right Alt+period", SDLK_PERIOD, KMOD_RALT, SdlChord::none, 0},
      {"Alt+keypad 1", SDLK_KP_1, KMOD_LALT | KMOD_NUM, SdlChord::none, 0},
      {"the Alt key itself", SDLK_LALT, KMOD_LALT, SdlChord::none, 0},
  };
  for (const ChordCase& c : cases) check_chord(c);
}

TEST(SdlKeys, RightAltIsAltOnlyWhenTheTextIsTheKeysOwn) {
  const struct {
    SDL_Keycode sym;
    const char* text;
    bool own;
  } cases[] = {
      {SDLK_h, "h", true},   {SDLK_h, "H", true},   {SDLK_a, "a", true},
      {SDLK_z, "Z", true},   {SDLK_7, "7", true},   {SDLK_MINUS, "-", true},
      {SDLK_EQUALS, "=", true},
      // What AltGr types on other layouts.
      {SDLK_q, "@", false},  {SDLK_7, "{", false},  {SDLK_e, "\xE2\x82\xAC", false},
      {SDLK_a, "\xC3\xA6", false}, {SDLK_h, "g", false}, {SDLK_1, "!", false},
      // Not one character, or not a chord key.
      {SDLK_h, "", false},   {SDLK_h, "hh", false}, {SDLK_h, nullptr, false},
      {SDLK_SPACE, " ", false}, {SDLK_PERIOD, ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sdl_text_is_keys_own(c.sym, c.text), c.own)
        << "key " << c.sym << " text " << (c.text ? c.text : "(null)");
}

// With mouse keys on, the window hands them the whole pad whatever the
// locks and modifiers, Ctrl with the arrows and Ctrl+Space, and nothing
// else; every word it hands over is one they take.
TEST(SdlKeys, MouseKeysGetThePadAndTheCtrlChordsOnly) {
  const uint16_t mods[] = {KMOD_NONE, KMOD_NUM, KMOD_LSHIFT, KMOD_RCTRL, KMOD_NUM | KMOD_LSHIFT,
                           KMOD_LCTRL | KMOD_RSHIFT};
  for (uint16_t mod : mods)
    for (const Case& c : pad_keys) {
      SCOPED_TRACE(testing::Message() << c.name << " mod " << mod);
      uint16_t word = SENTINEL;
      unsigned held = 99;
      ASSERT_TRUE(sdl_mouse_key(c.sym, mod, &word, &held));
      EXPECT_EQ(word, c.word);
      unsigned want = 0;
      if (mod & KMOD_SHIFT) want |= KEYMOD_SHIFT;
      if (mod & KMOD_CTRL) want |= KEYMOD_CTRL;
      EXPECT_EQ(held, want);
      mouse_keys::KeyMouse km;
      EXPECT_TRUE(km.key({word, held}, 100, 100).taken);
    }

  const struct {
    const char* name;
    SDL_Keycode sym;
    uint16_t mod;
    bool taken;
  } others[] = {
      {"Ctrl+Up", SDLK_UP, KMOD_LCTRL, true},        {"Ctrl+Down", SDLK_DOWN, KMOD_RCTRL, true},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, true},
      {"Ctrl+Shift+Right", SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT, true},
      {"Ctrl+Space", SDLK_SPACE, KMOD_LCTRL, true},  {"Up", SDLK_UP, KMOD_NONE, false},
      {"Shift+Left", SDLK_LEFT, KMOD_LSHIFT, false}, {"Space", SDLK_SPACE, KMOD_NONE, false},
      {"Shift+Space", SDLK_SPACE, KMOD_LSHIFT, false}, {"Ctrl+H", SDLK_h, KMOD_LCTRL, false},
      {"the top row's 5", SDLK_5, KMOD_NONE, false}, {"pad +", SDLK_KP_PLUS, KMOD_NONE, false},
      {"pad Enter", SDLK_KP_ENTER, KMOD_NONE, false}, {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, false},
      {"Enter", SDLK_RETURN, KMOD_NONE, false},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.name);
    uint16_t word = SENTINEL;
    unsigned held = 0;
    ASSERT_EQ(sdl_mouse_key(o.sym, o.mod, &word, &held), o.taken);
    if (!o.taken) {
      EXPECT_EQ(word, SENTINEL);
      continue;
    }
    mouse_keys::KeyMouse km;
    EXPECT_TRUE(km.key({word, held}, 100, 100).taken);
  }
}

}  // namespace
