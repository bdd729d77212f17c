#include "platform/key_pointer.h"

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
      taps_.press(1);
      // A click is the press and its release together: a tap.
      if (!queue_.empty() && !queue_.front().is_move && !queue_.front().down) {
        queue_.pop_front();
        taps_.release(1);
      }
    } else {
      taps_.release(1);
    }
  }
}

// What waits goes on between passes, never in the middle of one: a loop
// that tests its boxes one read after another sees one state in all.
int KeyPointer::read() {
  int bits = taps_.read() & 1;
  seen_down_ = bits != 0;
  return bits;
}

void KeyPointer::clock_read(MoveFn move) {
  taps_.clock_read();
  advance(move);
}

void KeyPointer::waited(MoveFn move) {
  // Whatever came during the wait is done now, in its order; its clicks
  // went unseen and are lost with the wait, as the mouse's are.
  do {
    taps_.waited();
    seen_down_ = false;
    advance(move);
  } while (!queue_.empty());
  taps_.waited();
}

void KeyPointer::reset() {
  queue_.clear();
  taps_ = ButtonTaps();
  seen_down_ = false;
}

}  // namespace mouse_keys
