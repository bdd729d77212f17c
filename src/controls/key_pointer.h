// SPDX-License-Identifier: MIT
// The pointer moves and the left button of mouse keys, carried out at the
// pace of the game's reads.
//
// A click of mouse keys is a press and a release that come together, and
// the game must see it as a click of the mouse: so the button goes through
// the window's tap rule (button_taps.h). A click is down for the reads of
// one whole pass of a polling loop, up after it. Keys typed faster than
// the game reads keep their order: a move or a second click waits behind a
// click until the reads have seen it out, so the click happens where the
// pointer stood when it was typed, and two clicks are two.
//
// Unlike a tap of the mouse, a click of the keys is not lost in a wait: it
// is a keystroke, and the other keys typed then wait in the key buffer. A
// click no read has seen when a wait ends, typed before the wait or in it,
// is shown to the passes after the wait as if typed while the game polls,
// and what was typed behind it waits on behind it. A click the reads have
// begun to see ends with the wait, as a mouse click seen and let go does;
// but the game reads the pointer before hiding it to draw (the clock's
// tick, a selected figure's blink), and such a look, followed at once by a
// hide, does not count as seeing a click: the tick's pause would lose it.
// A press held by the hold key stays down; one held and let go within a
// wait is lost, as the mouse's is.
#pragma once
#include <cstddef>
#include <deque>

#include "controls/button_taps.h"

namespace mouse_keys {

class KeyPointer {
 public:
  // More steps than this waiting while the game is busy are lost, as keys
  // typed into a full key buffer are.
  static constexpr size_t MAX_WAITING = 32;
  using MoveFn = void (*)(int x, int y);

  void push_move(int x, int y, MoveFn move);
  void push_button(bool down, MoveFn move);
  void push_click(MoveFn move);  // a press and its release
  // Where the pointer goes once the waiting moves are made; false when
  // none waits.
  bool pending_position(int* x, int* y) const;

  // The game's reads: of the buttons (the left button's bit, 0 or 1), of
  // the clock (a pass of a polling loop has ended), and the end of a wait.
  // Steps that wait are carried out at the end of a pass or of a wait.
  int read();
  void clock_read(MoveFn move);
  void waited(MoveFn move);
  // The pointer has been hidden.
  void hidden();

  bool down() const { return taps_.down() != 0; }
  size_t waiting() const { return queue_.size(); }
  void reset();

 private:
  struct Waiting {
    bool is_move;
    int x, y;
    bool down;
  };
  // Carries out the waiting steps until one must be seen out first.
  void advance(MoveFn move);
  void tap();

  ButtonTaps taps_;
  std::deque<Waiting> queue_;
  // The last read saw the button down: a press that waits waits on until
  // a read has seen it up, or two clicks would read as one long press.
  bool seen_down_ = false;
  // A click has been given to the taps and no read has come since.
  bool click_unread_ = false;
  // The last read was the first to see that click.
  bool first_look_ = false;
};

}  // namespace mouse_keys
