// SPDX-License-Identifier: MIT
// The eight push-buttons. Each look is drawn inside its own drawing
// bracket, so a button can be drawn from within a window's bracket too.
#include "ui/buttons.h"

#include "draw/boxes.h"
#include "input/bracket.h"
#include "platform/graphics.h"

namespace {

// A label is kept with a blank where its first letter goes; the letter is
// drawn over that blank in light red, the hotkey's color.
struct Button {
  int l, t, r, b;
  int tx, ty;
  const char* label;
  const char* letter;
};

const Button cancel_button = {401, 327, 473, 351, 414, 335, " ancel", "C"};
const Button top_button = {202, 157, 264, 181, 210, 165, " op 10", "T"};

struct Label {
  int tx, ty;
  const char* label;
  const char* letter;
};

const Label bottom_labels[6] = {
    {111, 432, " elp", "H"},   {198, 432, " bout", "A"},  {287, 432, " ound", "S"},
    {380, 432, " ext", "N"},   {458, 432, " estart", "R"}, {558, 432, " uit", "Q"},
};

// The bottom row is laid out by number; a number outside 1..6 still gets
// its box at the computed place, without a label.
Button bottom_button(int16_t i) {
  Button k;
  k.l = 93 + 89 * (i - 1);
  k.r = k.l + 72;
  k.t = 424;
  k.b = 448;
  if (i >= 1 && i <= 6) {
    k.tx = bottom_labels[i - 1].tx;
    k.ty = bottom_labels[i - 1].ty;
    k.label = bottom_labels[i - 1].label;
    k.letter = bottom_labels[i - 1].letter;
  } else {
    k.tx = k.ty = 0;
    k.label = k.letter = nullptr;
  }
  return k;
}

void label(const Button& k, int dx) {
  if (!k.label) return;
  setcolor(0);
  outtextxy(k.tx + dx, k.ty + dx, k.label);
  setcolor(12);
  outtextxy(k.tx + dx, k.ty + dx, k.letter);
}

void raised(const Button& k) {
  bracket_open();
  banda(k.l, k.t, k.r, k.b, 7);
  setcolor(15);
  line(k.l, k.t, k.r, k.t);
  line(k.l, k.t, k.l, k.b);
  line(k.l + 1, k.t + 1, k.r - 1, k.t + 1);
  line(k.l + 1, k.t + 1, k.l + 1, k.b - 1);
  // Black after white, so the shadow owns the corners where they meet.
  setcolor(0);
  rectangle(k.l - 1, k.t - 1, k.r + 1, k.b + 1);
  line(k.r, k.t, k.r, k.b);
  line(k.l, k.b, k.r, k.b);
  line(k.r - 1, k.t + 1, k.r - 1, k.b - 1);
  line(k.l + 1, k.b - 1, k.r - 1, k.b - 1);
  label(k, 0);
  bracket_close();
}

// Pressed: the bevels flatten into a black top-left edge and the label
// sinks one pixel; the outline of the raised look stays where it is.
void pressed(const Button& k) {
  bracket_open();
  banda(k.l, k.t, k.r, k.b, 7);
  setcolor(0);
  line(k.l, k.t, k.r, k.t);
  line(k.l, k.t, k.l, k.b);
  label(k, 1);
  bracket_close();
}

}  // namespace

void but_w(void) { raised(cancel_button); }
void but_wa(void) { pressed(cancel_button); }
void but_t(void) { raised(top_button); }
void but_ta(void) { pressed(top_button); }
void but_g(int16_t i) { raised(bottom_button(i)); }
void but_g_ap(int16_t i) { pressed(bottom_button(i)); }
