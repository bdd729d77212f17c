// Mouse keys: the pointer driven from the keyboard, for players who cannot
// use a mouse. The numeric pad moves the pointer (4 6 8 2 and the
// diagonals 7 9 1 3), 5 clicks the left button, 0 holds it down and .
// lets it go; Ctrl with the arrow keys moves and Ctrl+Space clicks, for
// keyboards without a pad. Over the board a step goes to the centre of the
// next square, so the pointer walks square by square; elsewhere it goes
// 8 pixels, and 1 with Shift held (Shift gives single pixels on the board
// too, to reach a square's edge).
//
// Two parts, both free of any backend: KeyMouse turns one key into what it
// does to the pointer, KeyButton paces the moves and button changes so that
// the game's polling sees every press and every release in the order the
// keys came. The driver (dos.cpp) owns one of each.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/keys.h"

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

class KeyMouse {
 public:
  // What key k does with the pointer standing at (x, y).
  Step key(const Key& k, int x, int y);
  bool holding() const { return holding_; }
  void reset() { holding_ = false; }

 private:
  bool holding_ = false;  // 0 pressed the button and . has not let it go
};

// The left button and the pointer moves of mouse keys, carried out in the
// order of the keys. A move happens at once unless a button change is
// still waiting before it. A button state stands until the game has read
// it and for at least MIN_US after that read, so a click made of a press
// and a release is seen as both, however busy the game is when it comes.
class KeyButton {
 public:
  static constexpr uint64_t MIN_US = 50000;
  static constexpr size_t MAX_STEPS = 32;  // more keys than this while the game is busy are lost

  void push_move(int x, int y);
  void push_button(bool down);
  // Where the pointer will be once the waiting moves are carried out;
  // false when none waits.
  bool pending_position(int* x, int* y) const;
  // Carries out what is due at time now; move(x, y) places the pointer.
  void advance(uint64_t now_us, void (*move)(int x, int y));
  // The game read the buttons at time now.
  void seen(uint64_t now_us);
  bool down() const { return down_; }
  void reset();

 private:
  struct Queued {
    bool is_move;
    int x, y;
    bool down;
  };
  std::deque<Queued> queue_;
  bool down_ = false;
  bool read_ = true;        // the current state has been read by the game
  uint64_t read_at_ = 0;    // when it was first read
  bool settled_ = true;     // no state of mouse keys stands yet: a change may come at once
};

}  // namespace mouse_keys
