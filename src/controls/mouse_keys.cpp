// SPDX-License-Identifier: MIT
#include "controls/mouse_keys.h"

namespace mouse_keys {

namespace {

const int STEP = 8;

struct PadWord {
  uint8_t scan;       // with Num Lock off, or on, or Shift held
  uint8_t ctrl_scan;  // with Ctrl held
  char ch;            // what it types with Num Lock on
  Pad pad;
};

const PadWord pad_words[] = {
    {0x47, 0x77, '7', Pad::k7}, {0x48, 0x8D, '8', Pad::k8}, {0x49, 0x84, '9', Pad::k9},
    {0x4B, 0x73, '4', Pad::k4}, {0x4C, 0x8F, '5', Pad::k5}, {0x4D, 0x74, '6', Pad::k6},
    {0x4F, 0x75, '1', Pad::k1}, {0x50, 0x91, '2', Pad::k2}, {0x51, 0x76, '3', Pad::k3},
    {0x52, 0x92, '0', Pad::k0}, {0x53, 0x93, '.', Pad::dot},
};

// The grey arrow keys: character 0xE0, plain or with Ctrl.
struct Arrow {
  uint8_t scan, ctrl_scan;
  int dx, dy;
};
const Arrow arrows[] = {
    {0x48, 0x8D, 0, -1}, {0x50, 0x91, 0, 1}, {0x4B, 0x73, -1, 0}, {0x4D, 0x74, 1, 0}};

void pad_direction(Pad p, int* dx, int* dy) {
  switch (p) {
    case Pad::k7: *dx = -1; *dy = -1; break;
    case Pad::k8: *dx = 0; *dy = -1; break;
    case Pad::k9: *dx = 1; *dy = -1; break;
    case Pad::k4: *dx = -1; *dy = 0; break;
    case Pad::k6: *dx = 1; *dy = 0; break;
    case Pad::k1: *dx = -1; *dy = 1; break;
    case Pad::k2: *dx = 0; *dy = 1; break;
    case Pad::k3: *dx = 1; *dy = 1; break;
    default: *dx = 0; *dy = 0; break;
  }
}

}  // namespace

Pad pad_key(uint16_t word) {
  uint8_t scan = (uint8_t)(word >> 8), ch = (uint8_t)word;
  for (const PadWord& p : pad_words) {
    if (scan == p.scan && (ch == 0 || ch == (uint8_t)p.ch)) return p.pad;
    if (scan == p.ctrl_scan && ch == 0) return p.pad;
  }
  return Pad::none;
}

bool KeyMouse::square_at(int x, int y, int* i, int* j) const {
  return board_.square_at && board_.centre && board_.square_at(x, y, i, j);
}

Step KeyMouse::key(const Key& k, int x, int y) {
  Step s;
  int dx = 0, dy = 0;
  bool moves = false, clicks = false;
  Pad p = pad_key(k.word);
  uint8_t scan = (uint8_t)(k.word >> 8), ch = (uint8_t)k.word;
  if (p != Pad::none) {
    s.taken = true;
    if (p == Pad::k5) clicks = true;
    else if (p == Pad::k0) {
      if (!holding_) s.button = Button::hold;
      holding_ = true;
    } else if (p == Pad::dot) {
      if (holding_) s.button = Button::release;
      holding_ = false;
    } else {
      pad_direction(p, &dx, &dy);
      moves = true;
    }
  } else if (ch == 0xE0) {
    for (const Arrow& a : arrows)
      if (scan == a.ctrl_scan || (scan == a.scan && (k.mods & KEYMOD_CTRL))) {
        s.taken = moves = true;
        dx = a.dx;
        dy = a.dy;
      }
  } else if (ch == ' ' && (k.mods & KEYMOD_CTRL)) {
    s.taken = clicks = true;
  }

  if (clicks) {
    // A click while the button is held lets it go: that ends the press.
    s.button = holding_ ? Button::release : Button::click;
    holding_ = false;
  }
  if (!moves) return s;

  s.move = true;
  int i = 0, j = 0;
  if (k.mods & KEYMOD_SHIFT) {
    s.x = x + dx;
    s.y = y + dy;
  } else if (square_at(x, y, &i, &j)) {
    board_.centre(i + dx, j + dy, &s.x, &s.y);
  } else {
    s.x = x + STEP * dx;
    s.y = y + STEP * dy;
    // Coming onto the board, the pointer lands on the middle of a square.
    if (square_at(s.x, s.y, &i, &j)) board_.centre(i, j, &s.x, &s.y);
  }
  return s;
}

}  // namespace mouse_keys
