// SPDX-License-Identifier: MIT
#include "invariants.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "backend/headless/headless.h"
#include "scores/scorecodec.h"
#include "state/globals.h"

namespace invariants {
namespace {

struct State {
  bool quit_by_driver = false;
  bool quit_asked = false;
  bool quit_seen = false;            // iesire was 0 at a pass of the main loop
  bool at_main = false;
  unsigned mouse_run = 0;            // mouse reads in a row, with no wait between
  uint64_t last_poll_us = 0;
  uintptr_t main_frame = 0;          // where in the stack the main loop's key check polls
  bool in_search = false;            // -3 seen at the last poll
  bool move_open = false;            // a move was seen; its line check not yet counted
  bool emptied = false;              // an empty board (a new game) since the main loop last came round
  bool was_empty = false;            // the board was empty at the last poll
  int32_t expected = 0;              // the score the removals add up to
  int black_i = -1, black_j = -1;    // the game's black figure, once on the board
  int16_t checked_board[9][9];
  bool picture_known = false;
  std::vector<std::string> failures;
  Counts counts;
  void (*on_failure)(const std::string&) = nullptr;
};

State s;

void fail(const std::string& what) {
  std::string text = "at " + std::to_string(headless_now_ms()) + " ms: " + what;
  if (s.failures.size() < 100) s.failures.push_back(text);
  if (s.on_failure) s.on_failure(text);
}

// One condition; the text of its failure is made only when it fails.
#define EXPECT(ok, what)      \
  do {                        \
    s.counts.checks++;        \
    if (!(ok)) fail(what);    \
  } while (0)

std::string square(int i, int j) {
  return "(" + std::to_string(i) + "," + std::to_string(j) + ")";
}

int16_t color_of(int16_t v) {
  // The figure colors, as the board draws them; black (16) keeps the low
  // four bits, 0.
  return (int16_t)((v == 0 ? 6 : v + 8) & 15);
}

bool board_empty(void) {
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] != -1) return false;
  return true;
}

void check_values(bool between_moves) {
  bool search = false;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      int16_t v = tabela[i][j];
      if (v == -3) search = true;
      bool ok = (v >= -1 && v <= 8) || (v == -3 && !between_moves);
      EXPECT(ok, "tabela" + square(i, j) + " holds " + std::to_string(v));
    }
  for (int n = 0; n < 3; n++)
    EXPECT(tab[n] >= 0 && tab[n] <= 8, "tab[" + std::to_string(n) + "] holds " + std::to_string(tab[n]));
  EXPECT(scor >= 0, "the score is " + std::to_string(scor));
  s.in_search = search;
}

// The removals of the move whose line check ran last: the check leaves its
// marks in tabelb, and a move that removed nothing before the spawn has
// all its removals in the second check's marks.
void count_move(void) {
  int removed = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabelb[i][j] == -2) {
        removed++;
        EXPECT(tabela[i][j] == -1, "the removed figure on " + square(i, j) + " is still there");
      } else {
        EXPECT(tabelb[i][j] == 0, "tabelb" + square(i, j) + " holds " + std::to_string(tabelb[i][j]));
      }
  int32_t sum = s.expected + removed;
  s.expected = sum > 32767 ? 32767 : sum;
  s.move_open = false;
  s.counts.moves++;
}

void check_score(void) {
  if (scor == s.expected) return void(s.counts.checks++);
  // A new game starts at 0.
  if (s.emptied && scor == 0) {
    s.counts.checks++;
    s.expected = 0;
    return;
  }
  EXPECT(false, "the score is " + std::to_string(scor) + " but the figures removed make " +
                    std::to_string(s.expected));
  s.expected = scor;
}

void check_black(void) {
  int on_board = 0, bi = -1, bj = -1;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++)
      if (tabela[i][j] == 8) {
        on_board++;
        bi = i;
        bj = j;
      }
  int in_preview = 0;
  for (int n = 0; n < 3; n++) in_preview += tab[n] == 8;
  EXPECT(on_board + in_preview <= 1, std::to_string(on_board) + " black figures on the board and " +
                                         std::to_string(in_preview) + " announced");
  if (s.black_i >= 0) {
    EXPECT(tabela[s.black_i][s.black_j] == 8,
           "the black figure on " + square(s.black_i, s.black_j) + " is gone");
    if (tabela[s.black_i][s.black_j] != 8) s.black_i = s.black_j = -1;
  } else if (on_board == 1) {
    s.black_i = bi;
    s.black_j = bj;
  }
  if (on_board + in_preview > 0)
    EXPECT(negru == 0, "a black figure is out and negru is still " + std::to_string(negru));
}

void check_picture(void) {
  const uint8_t* fb = gfx_framebuffer();
  auto pixel = [&](int x, int y) { return (int)(fb[y * SCREEN_W + x] & 15); };
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      int16_t v = tabela[i][j];
      if (v == -1) {
        // The face of an empty square: plain light grey inside its lines.
        bool plain = true;
        for (int y = 33 * j + 88; y <= 33 * j + 116 && plain; y++)
          for (int x = 33 * i + 290; x <= 33 * i + 318; x++)
            if (pixel(x, y) != 7) {
              plain = false;
              break;
            }
        EXPECT(plain, "the empty square " + square(i, j) + " is not plain");
      } else if (v >= 0 && v <= 8) {
        // The head around its centre, clear of the eyes, ears and muzzle.
        int hx = 33 * i + 305, hy = 33 * j + 102;
        int c = color_of(v);
        bool ok = pixel(hx, hy - 7) == c && pixel(hx - 10, hy) == c && pixel(hx + 10, hy) == c;
        EXPECT(ok, "the figure " + std::to_string(v) + " on " + square(i, j) +
                       " is not drawn in color " + std::to_string(c));
      }
    }
  std::memcpy(s.checked_board, tabela, sizeof tabela);
  s.picture_known = true;
}

void check_main_loop(void) {
  s.counts.main_loop++;
  check_values(true);
  EXPECT(selectat == 0, "selectat is " + std::to_string(selectat) + " in the main loop");
  EXPECT(yyy == 0, "yyy is " + std::to_string(yyy) + " in the main loop");
  if (iesire == 0) {
    bool ok = s.quit_by_driver ? s.quit_asked : !s.quit_seen;
    EXPECT(ok, s.quit_by_driver ? "iesire is 0 in the main loop without a Quit"
                                : "the main loop came round again with iesire 0");
    s.quit_seen = true;
  } else {
    EXPECT(iesire == 1, "iesire is " + std::to_string(iesire) + " in the main loop");
  }
  if (platform_backend()->has_mouse()) {
    EXPECT(pointer_visible(), "the pointer is hidden in the main loop");
    int16_t x0, x1, y0, y1;
    pointer_range(&x0, &x1, &y0, &y1);
    EXPECT(x0 == 0 && x1 == 630 && y0 == 0 && y1 == 465,
           "the pointer is kept to " + std::to_string(x0) + ".." + std::to_string(x1) + " x " +
               std::to_string(y0) + ".." + std::to_string(y1) + " in the main loop");
  }
  if (s.move_open) count_move();
  check_score();
  s.emptied = false;
  // The picture is looked at again only when the screen or the board has
  // changed since it was last found right.
  bool changed = gfx_take_dirty() || !s.picture_known ||
                 std::memcmp(s.checked_board, tabela, sizeof tabela) != 0;
  if (changed) check_picture();
}

}  // namespace

void reset(bool quit_by_driver) {
  void (*keep)(const std::string&) = s.on_failure;
  s = State();
  s.on_failure = keep;
  s.quit_by_driver = quit_by_driver;
}

void note_quit(void) { s.quit_asked = true; }

void on_poll(PollKind kind) {
  s.counts.polls++;
  s.at_main = false;
  bool search_before = s.in_search;
  check_values(false);
  if (s.in_search && !search_before) {
    // A move's trace begins: the line check of the move before it, if
    // that has not been counted yet, left its marks untouched till now.
    if (s.move_open) {
      count_move();
      check_score();
    }
    s.move_open = true;
  }
  bool empty = board_empty();
  if (empty && !s.was_empty) {
    s.counts.new_games++;
    s.emptied = true;
    s.black_i = s.black_j = -1;
  }
  s.was_empty = empty;
  check_black();

  // Which loop checks for a key is told by where in the stack the check
  // comes from. The main loop makes it straight from the program's main
  // procedure; every other loop that reads the keyboard (the windows, the
  // name entry) runs in a command the main loop called, deeper down. How
  // many polls came before cannot tell them apart: a command that draws
  // reads the mouse as often as the main loop. But it can tell the main
  // loop's first key check: the main loop reads the mouse eight times
  // running and then checks for a key, with no wait between, and a command
  // run before that first check opens its window with a wait (tones, a
  // pressed button's 500 ms). Its place in the stack is then the main
  // loop's, and no key check may come from higher up.
  uint64_t now = platform_backend()->now_us();
  if (now != s.last_poll_us + HEADLESS_POLL_US) s.mouse_run = 0;
  s.last_poll_us = now;
  if (kind == PollKind::mouse) {
    s.mouse_run++;
    return;
  }
  unsigned run = s.mouse_run;
  s.mouse_run = 0;
  if (kind != PollKind::keyboard) return;
  uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (s.main_frame == 0 && run >= 8) s.main_frame = frame;
  if (s.main_frame != 0)
    EXPECT(frame <= s.main_frame, "a key check from higher up the stack than the main loop's (the stack grows down)");
  bool main_pass = s.main_frame != 0 && frame == s.main_frame;
  if (main_pass) {
    s.at_main = true;
    check_main_loop();
  }
}

void on_save(const char* name, const unsigned char* data, size_t n) {
  s.counts.saves++;
  if (std::strcmp(name, "score.dat") != 0) return;
  EXPECT(n == SCORE_FILE_SIZE, "score.dat saved with " + std::to_string(n) + " bytes");
  if (n != SCORE_FILE_SIZE) return;
  EXPECT(data[0] == 0xE1 && data[1] == 0xE2 && data[2] == 0xE3, "score.dat saved without its signature");
  unsigned char want[SCORE_FILE_SIZE];
  score_encode(nume, pct, want);
  EXPECT(std::memcmp(want, data, SCORE_FILE_SIZE) == 0, "score.dat saved is not the table in memory");
  // Read back, the scores are those in memory (the names need not be: a
  // character above 127 loses its top bit in the file).
  char names[10][11];
  int16_t scores[10];
  bool same = score_decode(data, n, names, scores) == 0;
  for (int k = 0; k < 10 && same; k++) same = pct[k] < -9999 || scores[k] == pct[k];
  EXPECT(same, "the scores of score.dat saved do not read back as those in memory");
}

bool at_main_loop(void) { return s.at_main; }

void on_failure(void (*fn)(const std::string& what)) { s.on_failure = fn; }
const std::vector<std::string>& failures(void) { return s.failures; }
const Counts& counts(void) { return s.counts; }

}  // namespace invariants
