// SPDX-License-Identifier: MIT
#include "fuzz_play.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "autoplay.h"
#include "invariants.h"
#include "platform/backend.h"
#include "backend/headless/headless.h"
#include "scores/scorecodec.h"
#include "ui/main.h"

namespace {

// The caps of one run, so that a run takes a small part of a second even
// under the sanitizers. A poll costs 0.1 ms of virtual time, and the main
// loop polls ten times a millisecond: 40000 polls are four seconds of the
// main loop. The clock goes further in the program's own waits (messages,
// a move's trace and flash): a move of the automatic player takes about a
// second, and its game some forty-five; three minutes are a few games.
const uint64_t POLL_CAP = 40000;
const uint64_t TIME_CAP_MS = 3 * 60 * 1000;
// Once asked to end, the program has this long: a Quit with its Top-10
// entry and a failed save's five-second message take well under a minute.
const uint64_t END_GRACE_MS = 10 * 60 * 1000;
const uint64_t END_POLLS = 400000;

// The bytes read from the front; past the end every read gives 0.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  bool left() const { return at < n; }
  uint8_t u8() { return at < n ? p[at++] : 0; }
  uint16_t u16() { return (uint16_t)(u8() | u8() << 8); }
  uint32_t u32() { return (uint32_t)u16() | (uint32_t)u16() << 16; }
  uint64_t u64() { return (uint64_t)u32() | (uint64_t)u32() << 32; }
};

struct Run {
  Bytes in{nullptr, 0};
  uint64_t polls = 0;
  unsigned actions = 0;
  bool ending = false;
  bool capped = false;
  uint64_t end_polls = 0;
  uint64_t auto_until = 0;   // the automatic player plays until it has made this many moves
  bool auto_on = false;
  void (*hang)(void) = nullptr;
};

Run r;

// The squares' and the buttons' centres, where a person would click.
const int button_at[9][2] = {
    {129, 436}, {218, 436}, {307, 436}, {396, 436}, {485, 436},  // Help About Sound Next Restart
    {233, 169}, {574, 436},                                      // Top 10, Quit
    {437, 339},                                                  // Cancel of a window
    {320, 240},                                                  // the middle of the screen
};
const char* const key_names[] = {"enter", "backspace", "esc", "tab", "space", "up",  "down",
                                 "left",  "right",     "home", "end", "pgup",  "pgdn", "ins",
                                 "del",   "f1",        "f10",  "f12"};
const char command_keys[] = "hasnrtqcHASNRTQCx0 ";

void line(const std::string& text) {
  // A line the script cannot read is refused whole, and nothing happens:
  // as mibo-script would say, the input was wrong, not the game.
  headless_script(text);
}

void click(int x, int y) { line("click " + std::to_string(x) + " " + std::to_string(y)); }

void end_run(void);

void time_cap(void) {
  if (r.ending) {
    std::fprintf(stderr, "fuzz_play: the program did not end %llu s after it was asked to\n",
                 (unsigned long long)(END_GRACE_MS / 1000));
    if (r.hang) r.hang();
    return;
  }
  r.capped = true;
  end_run();
}

// The rest of the input goes; the program is asked to end, twice, as a
// closed window asks it (the second request ends a name entry too).
void end_run(void) {
  if (r.ending) return;
  r.ending = true;
  r.auto_on = false;
  headless_script_drop();
  input_buttons(0);
  input_quit_request();
  input_quit_request();
  headless_time_limit(headless_now_ms() + END_GRACE_MS, time_cap);
}

enum Done { nothing_left, script_line, on_the_spot };

// Does the next thing the input says: a script line (or a few), or
// something done on the spot.
Done next_action(void) {
  if (!r.in.left()) return nothing_left;
  r.actions++;
  uint8_t op = r.in.u8();
  switch (op % 17) {
    case 0:  // a short wait
      line("wait " + std::to_string(r.in.u8()));
      break;
    case 1:  // a longer one, up to three seconds
      line("wait " + std::to_string(r.in.u16() % 3000));
      break;
    case 2: {  // a click on a square
      int k = r.in.u8() % 81;
      click(33 * (k / 9) + 304, 33 * (k % 9) + 100);
      break;
    }
    case 3: {  // a click on a button
      const int* b = button_at[r.in.u8() % 9];
      click(b[0], b[1]);
      break;
    }
    case 4: {  // the pointer anywhere a 16-bit number reaches
      int x = (int16_t)r.in.u16(), y = (int16_t)r.in.u16();
      line("move " + std::to_string(x) + " " + std::to_string(y));
      break;
    }
    case 5: {  // a script line with numbers of any size, most of them refused
      static const char* const ops[] = {"wait", "move", "click"};
      const char* o = ops[r.in.u8() % 3];
      std::string text = o;
      text += " " + std::to_string((int64_t)r.in.u64());
      if (o[0] != 'w') text += " " + std::to_string((int32_t)r.in.u32());
      line(text);
      break;
    }
    case 6: {  // a button pressed or let go
      static const char* const b[] = {"down", "up", "rdown", "rup"};
      line(b[r.in.u8() % 4]);
      break;
    }
    case 7: {  // a long hold somewhere: press, up to four seconds, release
      uint8_t where = r.in.u8();
      int ms = r.in.u16() % 4000;
      if (where < 81) line("move " + std::to_string(33 * (where / 9) + 304) + " " + std::to_string(33 * (where % 9) + 100));
      else line("move " + std::to_string(button_at[where % 9][0]) + " " + std::to_string(button_at[where % 9][1]));
      line(where & 1 ? "rdown" : "down");
      line("wait " + std::to_string(ms));
      line(where & 1 ? "rup" : "up");
      break;
    }
    case 8:  // any key code at all: scan code and character
      input_key(r.in.u16());
      return on_the_spot;
    case 9: {  // a command key
      char k = command_keys[r.in.u8() % (sizeof command_keys - 1)];
      line(k == ' ' ? std::string("key space") : std::string("key ") + k);
      break;
    }
    case 10:  // a named key
      line(std::string("key ") + key_names[r.in.u8() % (sizeof key_names / sizeof key_names[0])]);
      break;
    case 11: {  // text of any bytes, up to 15
      int len = r.in.u8() % 16;
      std::string text = "type ";
      for (int c = 0; c < len; c++) {
        char ch = (char)r.in.u8();
        text += ch == '\n' || ch == '\r' ? ' ' : ch;
      }
      line(text);
      break;
    }
    case 12:  // the automatic player's moves, up to 64
      r.auto_until = autoplay::counts().moves + 1 + r.in.u8() % 64;
      r.auto_on = true;
      return on_the_spot;
    case 13: {  // the pointer's driver fed any 32-bit numbers
      int x = (int32_t)r.in.u32(), y = (int32_t)r.in.u32();
      input_mouse_at(x, y);
      return on_the_spot;
    }
    case 14:  // any buttons the hardware could report, and more
      input_buttons((int32_t)r.in.u32());
      return on_the_spot;
    case 15:  // the window closed once
      input_quit_request();
      return on_the_spot;
    case 16:  // a click anywhere on the screen, and a little beyond
      click((int)(r.in.u16() % 700) - 30, (int)(r.in.u16() % 540) - 30);
      break;
  }
  return script_line;
}

void on_poll(PollKind kind) {
  invariants::on_poll(kind);
  r.polls++;
  if (r.ending) {
    if (++r.end_polls > END_POLLS) time_cap();
    return;
  }
  if (r.polls >= POLL_CAP) {
    r.capped = true;
    end_run();
    return;
  }
  if (r.auto_on) {
    if (autoplay::counts().moves < r.auto_until || !invariants::at_main_loop()) {
      autoplay::on_poll(kind);
      return;
    }
    r.auto_on = false;
  }
  if (!headless_script_done()) return;
  // Script lines are queued together, up to the next thing done on the
  // spot, so that they come due in the program's waits too; what is done
  // on the spot waits for the lines before it and for a poll.
  for (int lines = 0; lines < 32; lines++) {
    Done d = next_action();
    // At the end of the input the lines queued are still carried out.
    if (d == nothing_left) return headless_script_done() ? end_run() : void();
    if (d == on_the_spot) return;
  }
}

// The machine's start from the input's first bytes.
void start_machine(const std::string& dir) {
  uint8_t flags = r.in.u8();
  std::string start = "1995-03-07 12:00:00";
  if (flags & 8) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + r.in.u8() % 120,
                  1 + r.in.u8() % 12, 1 + r.in.u8() % 28, r.in.u8() % 24, r.in.u8() % 60,
                  r.in.u8() % 60);
    start = text;
  }
  headless_start(start.c_str());
  headless_set_mouse_present(!(flags & 1));

  std::string path = dir + "/score.dat";
  std::remove(path.c_str());
  if (flags & 4) return;  // no score file at all
  std::string bytes;
  if (flags & 2) {
    // The file's bytes from the input: any length up to 200.
    size_t len = r.in.u8() % 201;
    for (size_t k = 0; k < len; k++) bytes += (char)r.in.u8();
  } else {
    // A table whose tenth score is 0, so that any score gets its name.
    char names[10][11];
    int16_t scores[10];
    for (int k = 0; k < 10; k++) {
      std::snprintf(names[k], sizeof names[k], "Player %d", k);
      scores[k] = (int16_t)(45 - 5 * k);
    }
    unsigned char data[SCORE_FILE_SIZE];
    score_encode(names, scores, data);
    bytes.assign((const char*)data, sizeof data);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

FuzzPlayResult fuzz_play(const uint8_t* data, size_t n, const std::string& dir, void (*hang)(void)) {
  r = Run();
  r.in = Bytes{data, n};
  r.hang = hang;
  start_machine(dir);
  files_folder(dir.c_str());
  invariants::reset(false);
  autoplay::reset(n > 0 ? data[n - 1] + 1u : 1u, ~0u);
  headless_on_poll(on_poll);
  headless_on_save(invariants::on_save);
  headless_time_limit(TIME_CAP_MS, time_cap);

  FuzzPlayResult res;
  res.status = mibo_main();
  files_folder(nullptr);
  res.polls = r.polls;
  res.virtual_ms = headless_now_ms();
  res.actions = r.actions;
  res.capped = r.capped;
  return res;
}
