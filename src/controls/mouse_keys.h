// SPDX-License-Identifier: MIT
// Mouse keys: the pointer driven from the keyboard, for players who cannot
// use a mouse. The numeric pad moves the pointer (4 6 8 2 and the
// diagonals 7 9 1 3), 5 clicks the left button, 0 holds it down and .
// lets it go; Ctrl with the arrow keys moves and Ctrl+Space clicks, for
// keyboards without a pad. Over the board a step goes to the centre of the
// next square, so the pointer walks square by square; elsewhere it goes
// 8 pixels, and 1 with Shift held (Shift gives single pixels on the board
// too, to reach a square's edge).
//
// KeyMouse, free of any backend, turns one key into what it does to the
// pointer and the button; KeyPointer (key_pointer.h) carries that out at
// the pace of the game's reads. The driver (dos.cpp) owns one of each.
// Where the squares lie is the game's to say: the programs hand the driver
// the game's board (mouse_keys_board, backend.h), and without one the
// pointer steps 8 pixels everywhere.
#pragma once
#include <cstdint>

#include "controls/keys.h"

namespace mouse_keys {

struct Key {
  uint16_t word;      // as the BIOS gives it: scan code << 8 | character code
  unsigned mods = 0;  // KEYMOD_SHIFT, KEYMOD_CTRL
};

enum class Button { none, click, hold, release };

struct Step {
  bool taken = false;   // false: the key is not a mouse key; it goes to the game
  bool move = false;    // the pointer goes to (x, y); the driver clamps it
  int x = 0, y = 0;
  Button button = Button::none;
};

// The keys of the numeric pad, told apart from the main row and the grey
// keys by their scan codes, as the BIOS tells them apart.
enum class Pad { none, k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, dot };
Pad pad_key(uint16_t word);

// The board the pointer walks square by square: the square (*i, *j) under
// a point (false off the board), and the point a step to square (i, j)
// puts the pointer on, for i and j one square off the board too.
struct Board {
  bool (*square_at)(int x, int y, int* i, int* j) = nullptr;
  void (*centre)(int i, int j, int* x, int* y) = nullptr;
};

class KeyMouse {
 public:
  void board(const Board& b) { board_ = b; }
  // What key k does with the pointer standing at (x, y).
  Step key(const Key& k, int x, int y);
  bool holding() const { return holding_; }
  void reset() { holding_ = false; }

 private:
  bool holding_ = false;  // 0 pressed the button and . has not let it go
  Board board_;
  bool square_at(int x, int y, int* i, int* j) const;
};

}  // namespace mouse_keys
