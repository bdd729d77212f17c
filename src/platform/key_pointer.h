// The pointer moves and the left button of mouse keys, carried out at the
// pace of the game's reads.
//
// A click of mouse keys is a press and a release that come together, and
// the game must see it as a click of the mouse: so the button goes through
// the window's tap rule (button_taps.h). A click is down for the reads of
// one whole pass of a polling loop, up after it, and lost in a wait, as a
// quick tap of the mouse is. Keys typed faster than the game reads keep
// their order: a move or a second click waits behind a click until the
// reads have seen it out, so the click happens where the pointer stood
// when it was typed, and two clicks are two. What is waiting when a wait
// ends is carried out then, its clicks lost with the wait's; a press held
// by the hold key stays down.
#pragma once
#include <cstddef>
#include <deque>

#include "platform/button_taps.h"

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

  ButtonTaps taps_;
  std::deque<Waiting> queue_;
  // The last read saw the button down: a press that waits waits on until
  // a read has seen it up, or two clicks would read as one long press.
  bool seen_down_ = false;
};

}  // namespace mouse_keys
