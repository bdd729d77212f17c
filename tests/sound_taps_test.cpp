// SPDX-License-Identifier: MIT
// Quick taps on Sound on the headless machine, with the input the window
// test replays under Xvfb (tests/window/sound_taps.txt): a tap while the
// main loop polls turns the sound over, a tap during the command's 500 ms
// wait is lost. Both machines must agree on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "state/globals.h"
#include "support.h"
#include "ui/main.h"

namespace {

// The note of the sound indicator, as the window test crops it.
const int NOTE_L = 33, NOTE_T = 306, NOTE_R = 49, NOTE_B = 322;

struct Picture {
  std::string name;
  int16_t sound;
  std::vector<uint8_t> note;
};

std::vector<Picture> pictures;

void take(const char* name) {
  Picture p{name, sunet, {}};
  std::vector<uint8_t> screen = screen_copy();
  for (int y = NOTE_T; y <= NOTE_B; y++)
    for (int x = NOTE_L; x <= NOTE_R; x++) p.note.push_back(screen[y * SCREEN_W + x]);
  pictures.push_back(p);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The window test takes its pictures from the screen; here they are taken
// from the framebuffer at the same moments, by the dump hook.
std::string shots_as_dumps(const std::string& script) {
  std::stringstream in(script), out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("shot ", 0) == 0) line = "dump " + line.substr(5);
    out << line << "\n";
  }
  return out.str();
}

TEST(SoundTaps, AQuickTapCountsWhileTheLoopPollsAndIsLostDuringAWait) {
  TempDir here(TempDir::enter);
  std::filesystem::copy_file(MIBO_SOURCE_DIR "/data/score.dat", here / "score.dat");
  std::string taps = read_text(MIBO_SOURCE_DIR "/tests/window/sound_taps.txt");
  ASSERT_NE(taps.find("shot taps_before.png"), std::string::npos) << "the shared input is missing";

  fresh_machine();
  pictures.clear();
  headless_on_dump(take);
  // Start-up first; the window test starts its taps on a settled screen too.
  std::string err;
  ASSERT_EQ(headless_script("wait 2000\n" + shots_as_dumps(taps) + "wait 500\nkey q\n", &err), 0)
      << err;
  EXPECT_EQ(mibo_main(), 0);

  ASSERT_EQ(pictures.size(), 3u);
  const Picture &before = pictures[0], &after_wait = pictures[1], &after_poll = pictures[2];
  EXPECT_EQ(before.name, "taps_before.png");
  EXPECT_EQ(after_wait.name, "taps_after_wait.png");
  EXPECT_EQ(after_poll.name, "taps_after_poll.png");
  // The first tap turned the sound over and the one in the wait did not
  // turn it back; the tap after the wait did.
  EXPECT_NE(after_wait.sound, before.sound);
  EXPECT_NE(after_wait.note, before.note) << "not turned over once: the first tap was lost or the one in the wait counted";
  EXPECT_EQ(after_poll.sound, before.sound);
  EXPECT_EQ(after_poll.note, before.note) << "the tap while the loop polled was lost";
}

}  // namespace
