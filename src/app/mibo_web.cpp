// SPDX-License-Identifier: MIT
// The mibo program in a web page.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/backend.h"
#include "backend/web/web_backend.h"
#include "app/top_recordings.h"
#include "game/squares.h"
#include "recorder/recording.h"
#include "state/globals.h"
#include "ui/main.h"

namespace {

// The page's recordings: the last game and the Top 10's games, as the
// desktop keeps them in its data folder.
const char RECORDINGS_DIR[] = "/recordings";
// Where a recording opened to be watched is put.
const char WATCH_DIR[] = "/watch";

void watch_stopped(void) { web_watch_said(""); }
void watch_diverged(const std::string& message) { web_watch_said(("mibo: " + message).c_str()); }

// A recorded game instead of the player's, at the page's speed: its saves
// go nowhere, and nothing of it is recorded.
int watch(const std::string& name) {
  Recording rec;
  std::string error;
  // Read from its folder: the messages name it as the player knows it.
  if (::chdir(WATCH_DIR) != 0) error = "cannot read " + name;
  if (!error.empty() || !recording_load(name.c_str(), &rec, &error)) {
    web_watch_said(("mibo: " + error).c_str());
    return 2;
  }
  web_watch_mode();
  replay_on_end(watch_stopped);
  replay_on_stop(watch_stopped);
  replay_on_diverge(watch_diverged);
  replay_start(rec, "");
  int status = mibo_main();
  std::string left = replay_finish();
  web_watch_said(left.empty() ? "" : ("mibo: " + left).c_str());
  return status;
}

}  // namespace

int main() {
  // The Top 10 is read at start: the browser's storage is on its way in,
  // and the first file the game reads waits for it.
  web_storage_start();
  platform_use(web_backend());
  mouse_keys_board(square_at, square_centre);
  // The Marks switch beside Mouse keys: as the page opened, then as the
  // player turns it.
  figure_marks = web_page_marks();
  web_on_marks([](bool on) { figure_marks = on; });
  std::string watched;
  if (web_watch_file(WATCH_DIR, &watched)) return watch(watched);
  // Every game is recorded, into the browser's storage as it goes.
  if (!web_recordings_open(RECORDINGS_DIR))
    std::fprintf(stderr, "mibo: the browser keeps no storage for the recordings; they last only this visit\n");
  recording_start("page");
  std::string error;
  if (!recording_keep(std::string(RECORDINGS_DIR) + "/last.rec", &error))
    std::fprintf(stderr, "mibo: %s\n", error.c_str());
  top_recordings_watch(RECORDINGS_DIR);
  int status = mibo_main();
  recording_stop();
  web_ended(status);
  return status;
}
