// SPDX-License-Identifier: MIT
// The mouse buttons of the window and of the web page as the game's reads
// see them.
//
// The original machine's driver told a read whether a button was down at
// that instant, and the game's polling loops read every few microseconds:
// a click made while a loop ran was seen, and one made during a busy wait
// (delay, sleep, a tone), when nothing reads, was lost if the button was
// up again before the wait ended.
//
// The window gets its button events in batches: SDL gathers them between
// two looks at the event queue, and a game that polls with nothing to do
// looks only every 8 to 16 ms. The page's come the same way, queued by the
// browser while the game has given it its turn. A quick tap, press and release, can then
// arrive between two reads of a loop that would have seen it. So the
// events are applied as they come, except for such a tap: the reads see
// it down for one whole pass of the loop, and up after that.
//
// One pass, because a loop reads the mouse afresh for each thing it tests
// (the main loop once for each of its eight boxes), and a tap seen by one
// read alone would reach only the box that read happens to test. Every
// polling loop of the game reads the clock once a pass, after its mouse
// reads, so a pass ends there: the tap stays down until the clock has been
// read at the end of a pass that began after the tap arrived.
//
// A tap is kept only while the game does not wait. A wait that ends drops
// the taps still owed or being shown, and the presses made before or
// during it that are up again by the next read: the read after a wait sees
// the buttons as they are, as on the original, and a click made during
// the name entry or a command's pause does not turn up later wherever the
// pointer stands by then. A press still held when a wait ends is down.
#pragma once

class ButtonTaps {
 public:
  // The system reports a button (bit 1 left, 2 right, 4 middle) going down
  // or up.
  void press(int bit) {
    down_ |= bit;
    fresh_ |= bit;
  }
  void release(int bit) {
    if (fresh_ & down_ & bit) owed_ |= bit;
    down_ &= ~bit;
    fresh_ &= ~bit;
  }

  // The buttons a mouse read sees now.
  int read() {
    shown_ |= owed_;
    owed_ = 0;
    fresh_ = 0;
    if (!read_in_pass_) whole_pass_ |= shown_;
    read_in_pass_ = true;
    return down_ | shown_;
  }

  // The game read the clock: a pass of its loop has ended.
  void clock_read() {
    shown_ &= ~whole_pass_;
    whole_pass_ = 0;
    read_in_pass_ = false;
  }

  // One of the game's waits has ended.
  void waited() {
    fresh_ = 0;
    owed_ = 0;
    shown_ = 0;
    whole_pass_ = 0;
  }

  // The buttons as the system has them.
  int down() const { return down_; }

  // The buttons whose last change the reads have yet to see out: a press
  // no read has seen, a tap owed or being shown.
  int unseen() const { return fresh_ | owed_ | shown_; }

 private:
  int down_ = 0;
  int fresh_ = 0;       // down, pressed since the last read with no wait since
  int owed_ = 0;        // pressed and up again since the last read, no wait since
  int shown_ = 0;       // taps the reads see down
  int whole_pass_ = 0;  // of those, the ones a pass has seen from its start
  bool read_in_pass_ = false;
};
