// SPDX-License-Identifier: MIT
// The beep, the sound switch with its note, and the preview switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "draw/figures.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "support.h"
#include "tone_log.h"

namespace {

struct Beep {
  int f, t;
};

const Beep beeps[] = {{1000, 100}, {1000, 50}, {1500, 200}, {900, 400}, {30, 10}, {2000, 500}};

// Sound off: no tone starts, and the pause is as long as the tone would
// have been, so the game keeps its pace.
TEST(Alarma, SoundOffIsASilentPauseOfFullLength) {
  for (const Beep& b : beeps) {
    SCOPED_TRACE(std::to_string(b.f) + " Hz " + std::to_string(b.t) + " ms");
    fresh_machine();
    sunet = 0;
    uint64_t t0 = headless_now_ms();
    alarma(b.f, b.t);
    EXPECT_EQ(headless_now_ms() - t0, (uint64_t)b.t);
    EXPECT_TRUE(tones().empty());
    for (const std::string& line : sound_log())
      EXPECT_EQ(line.find(" sound "), std::string::npos) << line;
  }
}

// Sound on: the tone starts at once and stops t ms later.
TEST(Alarma, SoundOnPlaysTheToneForItsLength) {
  for (const Beep& b : beeps) {
    SCOPED_TRACE(std::to_string(b.f) + " Hz " + std::to_string(b.t) + " ms");
    fresh_machine();
    sunet = 1;
    uint64_t t0 = headless_now_ms();
    alarma(b.f, b.t);
    uint64_t t1 = headless_now_ms();
    EXPECT_EQ(t1 - t0, (uint64_t)b.t);
    std::vector<std::string> want = {std::to_string(t0) + " sound " + std::to_string(b.f),
                                     std::to_string(t1) + " nosound"};
    EXPECT_EQ(sound_log(), want);
  }
}

// The note is glyph 14 of the font, black, at (37, 310).
bool note_shown() {
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) {
      bool ink = gfx_font8x8[14][r] & (0x80 >> c);
      if ((int)getpixel(37 + c, 310 + r) != (ink ? 0 : 7)) return false;
    }
  return true;
}

TEST(Soun, TogglesTheSoundAndItsNote) {
  fresh_machine();
  banda(33, 306, 49, 322, 7);   // the indicator's face
  std::vector<uint8_t> blank = screen_copy();
  ASSERT_EQ(sunet, 0);

  soun();
  EXPECT_EQ(sunet, 1);
  EXPECT_TRUE(note_shown());
  EXPECT_GT(count_color(37, 310, 44, 317, 0), 0);
  EXPECT_EQ(getcolor(), 0);
  alarma(440, 20);
  EXPECT_EQ(tones().size(), 1u);

  soun();
  EXPECT_EQ(sunet, 0);
  EXPECT_TRUE(all_color(37, 310, 46, 320, 7));
  EXPECT_EQ(screen_copy(), blank);   // two toggles: as before
  EXPECT_EQ(getcolor(), 7);
  headless_clear_sound_log();
  alarma(440, 20);
  EXPECT_TRUE(tones().empty());
}

// The note lies inside the area that switching off clears.
TEST(Soun, OffClearsOnlyTheNoteArea) {
  fresh_machine();
  setfillstyle(1, 2);
  bar(0, 0, 639, 479);
  soun();
  int changed = 640 * 480 - count_color(0, 0, 639, 479, 2);
  EXPECT_EQ(changed, count_color(37, 310, 46, 320, 0));
  soun();
  EXPECT_EQ(640 * 480 - count_color(0, 0, 639, 479, 2), 10 * 11);
  EXPECT_TRUE(all_color(37, 310, 46, 320, 7));
}

void preview_faces() {
  for (int n = 1; n <= 3; n++) banda(40 * n + 2, 354, 40 * n + 34, 384, 7);
}

// The head color of the preview figure in slot n (a point on the head,
// clear of eyes and muzzle).
int slot_head(int n) { return (int)getpixel(40 * n + 18 + 8, 369); }

TEST(Nex, OffClearsTheSlotsAndOnShowsTheCurrentValues) {
  fresh_machine();
  preview_faces();
  std::vector<uint8_t> empty = screen_copy();
  tab[0] = 0, tab[1] = 7, tab[2] = 8;
  ASSERT_EQ(next, 1);

  nex();   // off
  EXPECT_EQ(next, 0);
  EXPECT_EQ(screen_copy(), empty);
  for (int k = 0; k < 3; k++) EXPECT_TRUE(all_color(43 + 40 * k, 355, 73 + 40 * k, 383, 7));

  // Values that change while the preview is hidden show when it comes back.
  tab[0] = 4;
  nex();   // on
  EXPECT_EQ(next, 1);
  EXPECT_EQ(slot_head(1), 12);
  EXPECT_EQ(slot_head(2), 15);   // the white figure
  EXPECT_EQ(slot_head(3), 0);    // the black one, with its white muzzle
  EXPECT_EQ((int)getpixel(138 - 4, 375), 15);
  // Value 0 is brown.
  tab[0] = 0;
  nex();
  nex();
  EXPECT_EQ(slot_head(1), 6);
}

// Switching off clears every preview figure whole.
TEST(Nex, OffRemovesEveryPreviewFigure) {
  fresh_machine();
  preview_faces();
  tab[0] = 1, tab[1] = 2, tab[2] = 3;
  nex();
  nex();
  EXPECT_NE(count_color(42, 354, 154, 384, 7), 3 * 33 * 31);
  nex();
  for (int n = 1; n <= 3; n++) EXPECT_TRUE(all_color(40 * n + 2, 354, 40 * n + 34, 384, 7)) << n;
}

}  // namespace
