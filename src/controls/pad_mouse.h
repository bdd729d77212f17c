// SPDX-License-Identifier: MIT
// A game controller as a mouse, through mouse keys: the pad or the left
// stick moves the pointer as the numeric pad's arrows do (over the board
// to the middle of the next square, elsewhere 8 pixels), repeating while
// held, faster after a while; a shoulder button held makes those steps
// single pixels, and the right stick moves by single pixels of its own.
// A clicks the left button, B types C (the windows' Cancel), and Start
// types Q only once it has been held for a whole second, so that no
// touch quits by accident. The other buttons and the triggers do nothing.
//
// PadMouse, free of any backend, turns what the controller does, each
// with its time, into the keys of mouse keys (mouse_keys.h) and the keys
// it types; the driver (dos.cpp) carries them out as it carries out the
// keyboard's.
#pragma once
#include <cstdint>
#include <vector>

#include "controls/mouse_keys.h"

namespace mouse_keys {

// In the order of SDL's game-controller buttons and axes, and by the same
// names.
enum class PadButton {
  a, b, x, y, back, guide, start, left_stick, right_stick, left_shoulder, right_shoulder,
  up, down, left, right, count
};
enum class PadAxis { left_x, left_y, right_x, right_y, left_trigger, right_trigger, count };

// The names the scripts use: "a", "dpup", "leftshoulder", "leftx", ...
bool pad_button_of_name(const char* name, PadButton* b);
bool pad_axis_of_name(const char* name, PadAxis* a);

struct PadOut {
  bool to_pointer;  // true: a key of mouse keys; false: a key the game reads
  Key key;
};

class PadMouse {
 public:
  // A direction's first step waits this long for the rest of it: two
  // buttons of the pad (or a stick's two axes) pressed together come one
  // after the other, and a diagonal should be one step, not two. One let
  // go sooner steps when it is let go.
  static constexpr uint64_t SETTLE_US = 40000;
  static constexpr uint64_t REPEAT_DELAY_US = 350000;  // the first repeat of a held direction
  static constexpr uint64_t REPEAT_US = 150000;        // then this often
  static constexpr uint64_t FAST_AFTER_US = 1200000;   // held this long, faster:
  static constexpr uint64_t FAST_REPEAT_US = 50000;
  static constexpr uint64_t QUIT_HOLD_US = 1000000;    // Start held this long types Q
  static constexpr int STICK_DEAD = 16000;             // of 32767: a stick pushed less is at rest

  // What the controller did at time at_us (its own times, which only go
  // forward). First the repeats due before it come out.
  void button(PadButton b, bool down, uint64_t at_us, std::vector<PadOut>* out);
  void axis(PadAxis a, int value, uint64_t at_us, std::vector<PadOut>* out);
  // The repeats and the held Start due by now_us.
  void advance(uint64_t now_us, std::vector<PadOut>* out);
  // When something held acts next; false when nothing will without a
  // change of the controller.
  bool next_due(uint64_t* at_us) const;
  // Everything let go, with nothing typed: the controller has gone.
  void reset();

 private:
  struct Dir {
    int dx = 0, dy = 0;
    bool fine = false;
    bool operator==(const Dir& o) const { return dx == o.dx && dy == o.dy && fine == o.fine; }
  };
  Dir direction() const;
  // The held direction may have changed at at_us.
  void direction_changed(uint64_t at_us, std::vector<PadOut>* out);
  static void step(const Dir& d, std::vector<PadOut>* out);

  bool down_[(int)PadButton::count] = {};
  int axis_[(int)PadAxis::count] = {};
  Dir held_;
  // The first step of a direction, not yet made: it waits SETTLE_US.
  bool pending_ = false;
  Dir first_;
  uint64_t held_since_ = 0, next_step_ = 0;
  bool start_held_ = false, start_typed_ = false;
  uint64_t start_since_ = 0;
};

}  // namespace mouse_keys
