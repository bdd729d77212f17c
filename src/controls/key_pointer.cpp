// SPDX-License-Identifier: MIT
#include "controls/key_pointer.h"

namespace mouse_keys {

void KeyPointer::push_move(int x, int y, MoveFn move) {
  if (queue_.size() >= MAX_WAITING) return;
  queue_.push_back({true, x, y, false});
  advance(move);
}

void KeyPointer::push_button(bool down, MoveFn move) {
  if (queue_.size() >= MAX_WAITING) return;
  queue_.push_back({false, 0, 0, down});
  advance(move);
}

void KeyPointer::push_click(MoveFn move) {
  if (queue_.size() + 2 > MAX_WAITING) return;
  queue_.push_back({false, 0, 0, true});
  queue_.push_back({false, 0, 0, false});
  advance(move);
}

bool KeyPointer::pending_position(int* x, int* y) const {
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
    if (it->is_move) {
      *x = it->x;
      *y = it->y;
      return true;
    }
  return false;
}

void KeyPointer::advance(MoveFn move) {
  while (!queue_.empty() && !(taps_.unseen() & 1)) {
    if (!queue_.front().is_move && queue_.front().down && seen_down_) return;
    Waiting w = queue_.front();
    queue_.pop_front();
    if (w.is_move) {
      move(w.x, w.y);
    } else if (w.down) {
      // A click is the press and its release together: a tap.
      if (!queue_.empty() && !queue_.front().is_move && !queue_.front().down) {
        queue_.pop_front();
        tap();
      } else {
        taps_.press(1);
      }
    } else {
      taps_.release(1);
    }
  }
}

void KeyPointer::tap() {
  taps_.press(1);
  taps_.release(1);
  click_unread_ = true;
  first_look_ = false;
}

// What waits goes on between passes, never in the middle of one: a loop
// that tests its boxes one read after another sees one state in all.
int KeyPointer::read() {
  int bits = taps_.read() & 1;
  seen_down_ = bits != 0;
  first_look_ = click_unread_;
  click_unread_ = false;
  return bits;
}

// A read and then a hide: the game looked where the pointer stood before
// drawing over it, and has not polled for the click.
void KeyPointer::hidden() {
  if (first_look_) click_unread_ = true;
  first_look_ = false;
}

void KeyPointer::clock_read(MoveFn move) {
  first_look_ = false;
  taps_.clock_read();
  advance(move);
}

void KeyPointer::waited(MoveFn move) {
  // The wait drops the taps it holds; a click no read has seen is given
  // again, to be seen by the passes that follow, and what waits behind it
  // goes on once they have seen it out.
  bool keep = click_unread_;
  first_look_ = false;
  taps_.waited();
  seen_down_ = false;
  if (keep) {
    tap();
    return;
  }
  // Whatever else came during the wait is done now, in its order, up to
  // its first click, which is kept the same way. A press held in the wait
  // needs no read to count: it is down after it, and what follows it goes
  // on.
  for (;;) {
    advance(move);
    if (queue_.empty() || click_unread_) return;
    taps_.waited();
  }
}

void KeyPointer::reset() {
  queue_.clear();
  taps_ = ButtonTaps();
  seen_down_ = false;
  click_unread_ = false;
  first_look_ = false;
}

}  // namespace mouse_keys
