// SPDX-License-Identifier: MIT
#include "controls/pad_mouse.h"

#include <cstring>

namespace mouse_keys {

namespace {

const char* const button_names[] = {"a",          "b",           "x",            "y",
                                    "back",       "guide",       "start",        "leftstick",
                                    "rightstick", "leftshoulder", "rightshoulder", "dpup",
                                    "dpdown",     "dpleft",      "dpright"};
const char* const axis_names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
static_assert(sizeof button_names / sizeof *button_names == (size_t)PadButton::count, "a name a button");
static_assert(sizeof axis_names / sizeof *axis_names == (size_t)PadAxis::count, "a name an axis");

// The numeric pad's words (Num Lock off) of the eight directions, by
// dy + 1 and dx + 1; and its 5, which clicks.
const uint16_t direction_words[3][3] = {
    {0x4700, 0x4800, 0x4900}, {0x4B00, 0, 0x4D00}, {0x4F00, 0x5000, 0x5100}};
const uint16_t CLICK_WORD = 0x4C00;

int stick(int value) {
  if (value > PadMouse::STICK_DEAD) return 1;
  if (value < -PadMouse::STICK_DEAD) return -1;
  return 0;
}

}  // namespace

bool pad_button_of_name(const char* name, PadButton* b) {
  for (int i = 0; i < (int)PadButton::count; i++)
    if (std::strcmp(name, button_names[i]) == 0) {
      *b = (PadButton)i;
      return true;
    }
  return false;
}

bool pad_axis_of_name(const char* name, PadAxis* a) {
  for (int i = 0; i < (int)PadAxis::count; i++)
    if (std::strcmp(name, axis_names[i]) == 0) {
      *a = (PadAxis)i;
      return true;
    }
  return false;
}

PadMouse::Dir PadMouse::direction() const {
  auto held = [&](PadButton b) { return down_[(int)b] ? 1 : 0; };
  Dir d;
  // The pad first; the left stick when the pad is at rest.
  d.dx = held(PadButton::right) - held(PadButton::left);
  d.dy = held(PadButton::down) - held(PadButton::up);
  if (d.dx == 0 && d.dy == 0) {
    d.dx = stick(axis_[(int)PadAxis::left_x]);
    d.dy = stick(axis_[(int)PadAxis::left_y]);
  }
  d.fine = held(PadButton::left_shoulder) || held(PadButton::right_shoulder);
  // With both at rest, the right stick, by single pixels.
  if (d.dx == 0 && d.dy == 0) {
    d.dx = stick(axis_[(int)PadAxis::right_x]);
    d.dy = stick(axis_[(int)PadAxis::right_y]);
    d.fine = true;
  }
  if (d.dx == 0 && d.dy == 0) d.fine = false;
  return d;
}

void PadMouse::step(const Dir& d, std::vector<PadOut>* out) {
  out->push_back({true, {direction_words[d.dy + 1][d.dx + 1], d.fine ? (unsigned)KEYMOD_SHIFT : 0u}});
}

void PadMouse::direction_changed(uint64_t at_us, std::vector<PadOut>* out) {
  Dir d = direction();
  if (d == held_) return;
  Dir was = held_;
  held_ = d;
  if (d.dx == 0 && d.dy == 0) {
    // Let go before its first step: a quick touch is one step.
    if (pending_) step(first_, out);
    pending_ = false;
    return;
  }
  bool was_at_rest = was.dx == 0 && was.dy == 0;
  // One of two let go: the pointer keeps going the way that stays, on the
  // beat it had.
  if (!was_at_rest && d.fine == was.fine && (d.dx == 0 || d.dx == was.dx) && (d.dy == 0 || d.dy == was.dy))
    return;
  if (pending_) {
    // Still settling: the first step takes the direction as it is now.
    first_ = d;
    return;
  }
  pending_ = true;
  first_ = d;
  held_since_ = at_us;
  next_step_ = at_us + SETTLE_US;
}

void PadMouse::advance(uint64_t now_us, std::vector<PadOut>* out) {
  if (held_.dx != 0 || held_.dy != 0) {
    // A bounded count however long the game kept the controller waiting:
    // the driver's queue keeps only so many steps anyway.
    for (int n = 0; next_step_ <= now_us && n < 64; n++) {
      if (pending_) {
        step(first_, out);
        pending_ = false;
        next_step_ = held_since_ + REPEAT_DELAY_US;
        continue;
      }
      step(held_, out);
      next_step_ += next_step_ - held_since_ >= FAST_AFTER_US ? FAST_REPEAT_US : REPEAT_US;
    }
    if (next_step_ <= now_us) next_step_ = now_us + FAST_REPEAT_US;
  }
  if (start_held_ && !start_typed_ && now_us - start_since_ >= QUIT_HOLD_US) {
    start_typed_ = true;
    out->push_back({false, {key_of_char('q'), 0}});
  }
}

void PadMouse::button(PadButton b, bool down, uint64_t at_us, std::vector<PadOut>* out) {
  if ((int)b < 0 || b >= PadButton::count) return;
  advance(at_us, out);
  bool was = down_[(int)b];
  // A click or a key comes after the step the pointer is settling into.
  bool steers = b == PadButton::up || b == PadButton::down || b == PadButton::left ||
                b == PadButton::right || b == PadButton::left_shoulder || b == PadButton::right_shoulder;
  if (down && !was && !steers && pending_) {
    step(first_, out);
    pending_ = false;
    next_step_ = held_since_ + REPEAT_DELAY_US;
  }
  down_[(int)b] = down;
  if (down && !was) {
    if (b == PadButton::a) out->push_back({true, {CLICK_WORD, 0}});
    if (b == PadButton::b) out->push_back({false, {key_of_char('c'), 0}});
    if (b == PadButton::start) {
      start_held_ = true;
      start_typed_ = false;
      start_since_ = at_us;
    }
  }
  if (!down && b == PadButton::start) start_held_ = false;
  direction_changed(at_us, out);
}

void PadMouse::axis(PadAxis a, int value, uint64_t at_us, std::vector<PadOut>* out) {
  if ((int)a < 0 || a >= PadAxis::count) return;
  advance(at_us, out);
  axis_[(int)a] = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
  direction_changed(at_us, out);
}

bool PadMouse::next_due(uint64_t* at_us) const {
  bool any = false;
  uint64_t t = 0;
  if (held_.dx != 0 || held_.dy != 0) {
    t = next_step_;
    any = true;
  }
  if (start_held_ && !start_typed_) {
    uint64_t q = start_since_ + QUIT_HOLD_US;
    if (!any || q < t) t = q;
    any = true;
  }
  if (any) *at_us = t;
  return any;
}

void PadMouse::reset() { *this = PadMouse(); }

}  // namespace mouse_keys
