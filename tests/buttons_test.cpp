// SPDX-License-Identifier: MIT
// The eight push-buttons, raised and pressed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "platform/backend.h"
#include "state/globals.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "ui/buttons.h"
#include "support.h"

namespace {

struct Button {
  const char* name;
  void (*raise)(void);
  void (*press)(void);
  int l, t, r, b;
  int tx, ty;
  const char* word;   // the label as it reads, first letter included
};

void help_up() { but_g(1); }
void help_down() { but_g_ap(1); }
void about_up() { but_g(2); }
void about_down() { but_g_ap(2); }
void sound_up() { but_g(3); }
void sound_down() { but_g_ap(3); }
void next_up() { but_g(4); }
void next_down() { but_g_ap(4); }
void restart_up() { but_g(5); }
void restart_down() { but_g_ap(5); }
void quit_up() { but_g(6); }
void quit_down() { but_g_ap(6); }

const Button buttons[] = {
    {"Cancel", but_w, but_wa, 401, 327, 473, 351, 414, 335, "Cancel"},
    {"Top10", but_t, but_ta, 202, 157, 264, 181, 210, 165, "Top 10"},
    {"Help", help_up, help_down, 93, 424, 165, 448, 111, 432, "Help"},
    {"About", about_up, about_down, 182, 424, 254, 448, 198, 432, "About"},
    {"Sound", sound_up, sound_down, 271, 424, 343, 448, 287, 432, "Sound"},
    {"Next", next_up, next_down, 360, 424, 432, 448, 380, 432, "Next"},
    {"Restart", restart_up, restart_down, 449, 424, 521, 448, 458, 432, "Restart"},
    {"Quit", quit_up, quit_down, 538, 424, 610, 448, 558, 432, "Quit"},
};

// What the label should look like at (x, y): the glyphs of the word, the
// first one in light red, the rest black, on the light grey face.
int label_errors(int x, int y, const char* word) {
  int wrong = 0;
  for (int n = 0; word[n]; n++)
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++) {
        bool ink = gfx_font8x8[(unsigned char)word[n]][r] & (0x80 >> c);
        int want = !ink ? 7 : n == 0 ? 12 : 0;
        if ((int)getpixel(x + 8 * n + c, y + r) != want) wrong++;
      }
  return wrong;
}

void grey_screen() {
  setfillstyle(1, 7);
  bar(0, 0, 639, 479);
}

void PrintTo(const Button& b, std::ostream* os) { *os << b.name; }

class ButtonTest : public ::testing::TestWithParam<Button> {};

TEST_P(ButtonTest, RaisedLook) {
  const Button& k = GetParam();
  fresh_machine();
  grey_screen();
  k.raise();
  struct Probe {
    const char* what;
    int x, y, color;
  } probes[] = {
      {"top edge", (k.l + k.r) / 2, k.t, 15},
      {"left edge", k.l, (k.t + k.b) / 2, 15},
      {"inner top", (k.l + k.r) / 2, k.t + 1, 15},
      {"inner left", k.l + 1, (k.t + k.b) / 2, 15},
      {"top left corner", k.l, k.t, 15},
      {"right edge", k.r, (k.t + k.b) / 2, 0},
      {"bottom edge", (k.l + k.r) / 2, k.b, 0},
      {"inner right", k.r - 1, (k.t + k.b) / 2, 0},
      {"inner bottom", (k.l + k.r) / 2, k.b - 1, 0},
      {"corner R,T", k.r, k.t, 0},
      {"corner L,B", k.l, k.b, 0},
      {"corner R-1,T+1", k.r - 1, k.t + 1, 0},
      {"corner L+1,B-1", k.l + 1, k.b - 1, 0},
      {"outline", k.l - 1, k.t - 1, 0},
      {"outline", k.r + 1, k.b + 1, 0},
      {"outside", k.l - 2, k.t - 2, 7},
  };
  for (const Probe& p : probes)
    EXPECT_EQ((int)getpixel(p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;
  EXPECT_TRUE(all_color(k.l - 1, k.t - 1, k.r + 1, k.t - 1, 0));
  EXPECT_TRUE(all_color(k.l - 1, k.b + 1, k.r + 1, k.b + 1, 0));
  EXPECT_EQ(label_errors(k.tx, k.ty, k.word), 0);
  // The only light red is the first letter.
  EXPECT_EQ(count_color(0, 0, 639, 479, 12), count_color(k.tx, k.ty, k.tx + 7, k.ty + 7, 12));
  EXPECT_GT(count_color(k.tx, k.ty, k.tx + 7, k.ty + 7, 12), 0);
}

TEST_P(ButtonTest, PressedLook) {
  const Button& k = GetParam();
  fresh_machine();
  grey_screen();
  k.raise();
  std::vector<uint8_t> raised = screen_copy();
  k.press();
  EXPECT_TRUE(all_color(k.l, k.t, k.r, k.t, 0));
  EXPECT_TRUE(all_color(k.l, k.t, k.l, k.b, 0));
  // The bevels are gone: right and bottom edges and the inner lines are face.
  EXPECT_TRUE(all_color(k.r, k.t + 1, k.r, k.b, 7));
  EXPECT_TRUE(all_color(k.l + 1, k.b, k.r, k.b, 7));
  EXPECT_TRUE(all_color(k.r - 1, k.t + 1, k.r - 1, k.b - 1, 7));
  EXPECT_TRUE(all_color(k.l + 1, k.b - 1, k.r - 1, k.b - 1, 7));
  EXPECT_TRUE(all_color(k.l + 1, k.t + 1, k.l + 1, k.ty, 7));
  // The label sinks one pixel right and down.
  EXPECT_EQ(label_errors(k.tx + 1, k.ty + 1, k.word), 0);
  EXPECT_EQ(count_color(0, 0, 639, 479, 12),
            count_color(k.tx + 1, k.ty + 1, k.tx + 8, k.ty + 8, 12));
  // Outside the face nothing changed: the outline of the raised look stays.
  std::vector<uint8_t> now = screen_copy();
  int changed_outside = 0;
  for (int y = 0; y < SCREEN_H; y++)
    for (int x = 0; x < SCREEN_W; x++) {
      bool face = x >= k.l && x <= k.r && y >= k.t && y <= k.b;
      if (!face && now[y * SCREEN_W + x] != raised[y * SCREEN_W + x]) changed_outside++;
    }
  EXPECT_EQ(changed_outside, 0);
  EXPECT_TRUE(all_color(k.l - 1, k.t - 1, k.r + 1, k.t - 1, 0));
  EXPECT_TRUE(all_color(k.r + 1, k.t - 1, k.r + 1, k.b + 1, 0));
}

// Pressed and raised again, a button is pixel for pixel as before the press.
TEST_P(ButtonTest, PressedAndRaisedAgainLooksAsBefore) {
  const Button& k = GetParam();
  fresh_machine();
  grey_screen();
  k.raise();
  std::vector<uint8_t> before = screen_copy();
  k.press();
  EXPECT_NE(screen_copy(), before);
  k.raise();
  EXPECT_EQ(screen_copy(), before);
}

// Each look is drawn in a bracket of its own: the pointer is shown again
// at the end and stands where it stood, whatever bracket it was drawn in.
TEST_P(ButtonTest, DrawnInsideItsOwnBracket) {
  const Button& k = GetParam();
  fresh_machine();
  dos::mouse_reset();
  dos::mouse_show();
  input_mouse_at((k.l + k.r) / 2, (k.t + k.b) / 2);   // the pointer on the button
  for (void (*draw)(void) : {k.raise, k.press, k.raise}) {
    draw();
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(pointer_x(), (k.l + k.r) / 2);
    EXPECT_EQ(pointer_y(), (k.t + k.b) / 2);
    EXPECT_EQ(xm, (k.l + k.r) / 2);
  }
  // Inside an outer bracket the pointer stays hidden until that one ends.
  dos::mouse_hide();
  k.press();
  EXPECT_FALSE(pointer_visible());
  dos::mouse_show();
  EXPECT_TRUE(pointer_visible());
}

INSTANTIATE_TEST_SUITE_P(All, ButtonTest, ::testing::ValuesIn(buttons),
                         [](const ::testing::TestParamInfo<Button>& i) {
                           return std::string(i.param.name);
                         });

// A bottom button number outside 1..6 still draws its box at the computed
// place, with no label.
TEST(BottomButton, NumberOutsideTheRowDrawsABareBox) {
  fresh_machine();
  grey_screen();
  but_g(0);   // L = 93 - 89 = 4, R = 76
  EXPECT_EQ((int)getpixel(4, 424), 15);
  EXPECT_EQ((int)getpixel(76, 448), 0);
  EXPECT_EQ((int)getpixel(3, 423), 0);
  EXPECT_TRUE(all_color(6, 426, 74, 446, 7));   // an empty face
  EXPECT_EQ(count_color(0, 0, 639, 479, 12), 0);
  but_g_ap(0);
  EXPECT_TRUE(all_color(5, 425, 76, 448, 7));
  EXPECT_TRUE(all_color(4, 424, 76, 424, 0));
}

}  // namespace
