// SPDX-License-Identifier: MIT
// mibo-script: runs the whole game on the headless machine, fed by a script
// of mouse moves, clicks and keys, taking pictures and state dumps on the
// way. The same script from the same start gives the same files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/backend.h"
#include "backend/headless/headless.h"
#include "desktop/screen_png.h"
#include "recorder/recording.h"
#include "app/script/script_replay.h"
#include "app/script/state_dump.h"
#include "game/squares.h"
#include "state/globals.h"
#include "ui/main.h"

static std::string sound_path, script_name;
static bool output_failed = false;

static void usage(FILE* to = stderr) {
  std::fprintf(to,
               "usage: mibo-script [--start \"YYYY-MM-DD HH:MM:SS\"] [--dir DIR] [--sound FILE] "
               "[--no-mouse] [--mouse-keys] [--pad] [--marks]\n"
               "                   [--record FILE] [--end-shot FILE] [--end-dump FILE] SCRIPT\n"
               "       mibo-script --replay RECORDING [--saves DIR] [--dir DIR] [--sound FILE]\n"
               "                   [--end-shot FILE] [--end-dump FILE] [SCRIPT]\n"
               "       mibo-script --list RECORDING\n");
}

static std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

// --sound: the speaker's events written to the file as they come, none
// kept in memory; without it, none kept at all.
static FILE* sound_file = nullptr;
static void open_sound_log(void) {
  headless_sound_to(false, nullptr);
  if (sound_path.empty()) return;
  sound_file = std::fopen(sound_path.c_str(), "wb");
  if (!sound_file) {
    std::fprintf(stderr, "mibo-script: cannot write %s: %s\n", sound_path.c_str(), std::strerror(errno));
    output_failed = true;
    return;
  }
  headless_sound_to(false, sound_file);
}
static void write_sound_log(void) {
  if (!sound_file) return;
  headless_sound_to(false, nullptr);
  if (std::fclose(sound_file) != 0 || headless_sound_file_failed()) output_failed = true;
  sound_file = nullptr;
}

// --end-shot, --end-dump: the screen and the state as the program ends,
// however it ends (its own end, the script's, the recording's).
static std::string end_shot, end_dump;
static void write_end_outputs(void) {
  if (!end_shot.empty() && !screen_png_write(end_shot.c_str())) {
    std::fprintf(stderr, "mibo-script: cannot write the picture %s\n", end_shot.c_str());
    std::_Exit(3);
  }
  if (!end_dump.empty() && !state_dump_write(end_dump.c_str())) {
    std::fprintf(stderr, "mibo-script: cannot write the state dump %s\n", end_dump.c_str());
    std::_Exit(3);
  }
}

static void on_dump(const char* path) {
  if (!state_dump_write(path)) {
    std::fprintf(stderr, "mibo-script: cannot write the state dump %s\n", path);
    output_failed = true;
  }
}

// The script ran out first: the game is stopped where it stands. A shot, a
// dump or the sound log that could not be written makes it a failure (3).
static void on_script_end(void) {
  write_sound_log();
  std::fflush(stdout);
  std::exit(output_failed || headless_failed_shots() ? 3 : 0);
}

// A line of a pipe that turns out bad as it comes due: the run stops there
// as a refused script does.
static void on_script_error(int line, const char* why) {
  std::fprintf(stderr, "mibo-script: %s: line %d: %s\n", script_name.c_str(), line, why);
  std::fflush(stdout);
  std::exit(2);
}

int main(int argc, char** argv) {
  const char* start = nullptr;
  std::string dir, script_path, replay_path, saves_dir, record_path;
  bool no_mouse = false, mouse_keys = false, marks = false, pad = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if ((a == "--start" || a == "--dir" || a == "--sound" || a == "--replay" || a == "--saves" ||
         a == "--record" || a == "--end-shot" || a == "--end-dump" || a == "--list") &&
        i + 1 < argc) {
      const char* v = argv[++i];
      if (a == "--start") start = v;
      else if (a == "--replay") replay_path = absolute(v);
      else if (a == "--saves") saves_dir = absolute(v);
      else if (a == "--record") record_path = absolute(v);
      else if (a == "--end-shot") end_shot = absolute(v);
      else if (a == "--end-dump") end_dump = absolute(v);
      else if (a == "--list") return script_replay_list(v);
      else if (a == "--dir") dir = v;
      else sound_path = absolute(v);
    } else if (a == "--no-mouse") {
      no_mouse = true;
    } else if (a == "--mouse-keys") {
      mouse_keys = true;
    } else if (a == "--pad") {
      pad = true;
    } else if (a == "--marks") {
      marks = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "mibo-script: unknown option %s\n", a.c_str());
      usage();
      return 2;
    } else if (script_path.empty()) {
      script_path = a;
    } else {
      usage();
      return 2;
    }
  }
  if ((script_path.empty() && replay_path.empty()) ||
      (!record_path.empty() && !replay_path.empty())) {
    usage();
    return 2;
  }

  if (!headless_start(start)) {
    std::fprintf(stderr, "mibo-script: --start wants \"YYYY-MM-DD HH:MM:SS\" (1980..2099), not \"%s\"\n",
                 start);
    usage();
    return 2;
  }
  std::string err;
  // A replay's script is optional: without one it only runs the recording.
  if (!script_path.empty() && headless_script_file(script_path.c_str(), &err) != 0) {
    std::fprintf(stderr, "mibo-script: %s: %s\n", script_path.c_str(), err.c_str());
    return 2;
  }
  script_name = script_path;
  headless_on_script_error(on_script_error);
  // The game's files and the script's pictures and dumps all go to DIR.
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "mibo-script: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  headless_set_mouse_present(!no_mouse);
  mouse_keys_board(square_at, square_centre);
  mouse_keys_use(mouse_keys);
  figure_marks = marks;
  // A game controller plugged in from the start (a script may plug one in
  // later, or pull it out, with "pad plug" and "pad unplug").
  if (pad) input_pad_plugged(true);
  headless_console_from_stdin(true);
  headless_on_dump(on_dump);
  // A replay goes on to the recording's end, whatever the script has left.
  if (replay_path.empty()) headless_on_script_end(on_script_end);
  if (!replay_path.empty() && !script_replay_start(replay_path, saves_dir, on_script_end, &err)) {
    std::fprintf(stderr, "mibo-script: %s\n", err.c_str());
    return 2;
  }

  open_sound_log();
  if (!end_shot.empty() || !end_dump.empty()) std::atexit(write_end_outputs);
  // The recording is written as the run goes, and ended however the run
  // ends: the script running out ends it through exit().
  if (!record_path.empty()) {
    recording_start("headless");
    if (!recording_keep(record_path, &err)) {
      std::fprintf(stderr, "mibo-script: %s\n", err.c_str());
      return 2;
    }
  }
  int status = mibo_main();
  if (!replay_path.empty()) {
    std::string left = script_replay_finish();
    if (!left.empty()) {
      std::fprintf(stderr, "mibo-script: %s\n", left.c_str());
      status = 2;
    }
  }
  // The lines still to come would have found no program: say so, or a
  // script that ran too long looks like one that was carried out.
  int first = 0;
  unsigned left = headless_script_left(&first);
  if (left > 0) {
    uint64_t ms = headless_now_ms();
    std::fprintf(stderr,
                 "mibo-script: the program ended at %llu.%03llu s with %u line%s not carried out "
                 "(from line %d of %s)\n",
                 (unsigned long long)(ms / 1000), (unsigned long long)(ms % 1000), left,
                 left == 1 ? "" : "s", first, script_path.c_str());
  }
  write_sound_log();
  std::fflush(stdout);
  // An output that could not be written fails the run, whoever ended first.
  return output_failed || headless_failed_shots() ? 3 : status;
}
