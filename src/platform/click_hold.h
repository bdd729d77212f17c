// The mouse buttons as the game should read them. A browser (or a window
// system) can deliver a press and its release between two reads of a
// polling loop; the game would never see that click. So a release is held
// back until the game has read the press and a short time has gone by
// since, and only then reaches the driver.
#pragma once
#include <cstdint>

struct ClickHold {
  // A press lasts this long at least, counted from the game's first read.
  static const uint64_t MIN_CLICK_US = 40000;

  // A button (1 left, 2 right, 4 middle) went down or up at now.
  void button(int bit, bool down, uint64_t now);
  // The game is about to read the mouse: the presses it sees start counting.
  void before_read(uint64_t now);
  // Lets go of the held releases that are due; the driver gets the buttons.
  void release_due(uint64_t now);
  // Whether a release is held back; *when is the earliest it can go (0
  // while its press has not been read yet).
  bool holding(uint64_t* when) const;
  int buttons() const { return down_; }

 private:
  int down_ = 0;
  int held_ = 0;
  uint64_t first_read_[3] = {0, 0, 0};
};
