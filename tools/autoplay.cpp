// SPDX-License-Identifier: MIT
#include "autoplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "invariants.h"
#include "backend/headless/headless.h"
#include "state/globals.h"

namespace autoplay {
namespace {

enum class Step { idle, selecting, moving, restarting };

struct State {
  uint32_t rng = 1;
  unsigned wanted = 0;
  Step step = Step::idle;
  int si = 0, sj = 0, ti = 0, tj = 0;   // the move being made
  int vacant_before = 0;
  uint64_t boards = 0;                  // new boards the checker had seen at Restart
  bool named = false;                   // a name typed since the main loop last came round
  Counts counts;
};

State s;

uint32_t next_random(void) {
  // xorshift32: the player's own numbers, apart from the game's.
  uint32_t x = s.rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return s.rng = x;
}

// MIBO_AUTOPLAY_TRACE=1 prints every action, with the virtual time.
void trace(const std::string& what) {
  static const bool on = std::getenv("MIBO_AUTOPLAY_TRACE") != nullptr;
  if (on) std::fprintf(stderr, "%llu ms: %s", (unsigned long long)headless_now_ms(), what.c_str());
}

void script(const std::string& text) {
  trace(text);
  headless_script(text);
}

void click_square(int i, int j) {
  std::string line = "click " + std::to_string(33 * i + 304) + " " + std::to_string(33 * j + 100) + "\n";
  script(line);
}

void key(const char* name) { script(std::string("key ") + name + "\n"); }

int vacant(void) {
  int n = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) n += tabela[i][j] == -1;
  return n;
}

int figures(void) { return 81 - vacant(); }

// The longest run through (i, j) of squares that match color l (l or
// white) on the board b.
int run_through(const int16_t b[9][9], int i, int j, int l) {
  static const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  int best = 0;
  for (const auto& d : dirs) {
    int n = 1;
    for (int sgn = -1; sgn <= 1; sgn += 2)
      for (int k = 1; k < 9; k++) {
        int x = i + sgn * k * d[0], y = j + sgn * k * d[1];
        if (x < 0 || x > 8 || y < 0 || y > 8) break;
        if (b[x][y] != l && b[x][y] != 7) break;
        n++;
      }
    if (n > best) best = n;
  }
  return best;
}

// The move that leaves the longest line, ties broken at random. False when
// no figure can move.
bool choose(int* si, int* sj, int* ti, int* tj) {
  int best = -1;
  unsigned ties = 0;
  int16_t b[9][9];
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      int16_t v = tabela[i][j];
      if (v < 0 || v > 7) continue;
      // The squares the figure reaches: vacant ones joined to it side by side.
      bool seen[9][9] = {};
      int queue[81][2], head = 0, tail = 0;
      queue[tail][0] = i, queue[tail][1] = j, tail++;
      seen[i][j] = true;
      while (head < tail) {
        int x = queue[head][0], y = queue[head][1];
        head++;
        static const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& st : steps) {
          int nx = x + st[0], ny = y + st[1];
          if (nx < 0 || nx > 8 || ny < 0 || ny > 8 || seen[nx][ny] || tabela[nx][ny] != -1) continue;
          seen[nx][ny] = true;
          queue[tail][0] = nx, queue[tail][1] = ny, tail++;
        }
      }
      for (int k = 1; k < tail; k++) {
        int x = queue[k][0], y = queue[k][1];
        for (int a = 0; a < 9; a++)
          for (int c = 0; c < 9; c++) b[a][c] = tabela[a][c];
        b[i][j] = -1;
        b[x][y] = v;
        int score = 0;
        for (int l = 0; l < 7; l++)
          if (v == 7 || v == l) {
            int r = run_through(b, x, y, l);
            if (r > score) score = r;
          }
        if (score > best) {
          best = score;
          ties = 0;
        }
        if (score == best && next_random() % ++ties == 0) {
          *si = i, *sj = j, *ti = x, *tj = y;
        }
      }
    }
  return best >= 0;
}

void at_main_loop(void) {
  s.named = false;
  if (s.step == Step::moving || s.step == Step::selecting) {
    // Back from a move (or from a selection that did not take). The move
    // ended the game when it found at most two squares free and the board
    // is now a new game's.
    if (s.step == Step::moving && s.vacant_before <= 2 && scor == 0 && figures() == 5) {
      s.counts.games++;
      s.counts.games_over++;
    }
    s.step = Step::idle;
  }
  if (s.step == Step::restarting) {
    // The key is read after this check for it: the new game is there only
    // once its empty board has been seen.
    if (invariants::counts().new_games == s.boards) return;
    s.step = Step::idle;
  }
  if (s.counts.quit) return;
  if (s.counts.games >= s.wanted) {
    key("q");
    invariants::note_quit();
    s.counts.quit = true;
    return;
  }
  int si, sj, ti, tj;
  if (!choose(&si, &sj, &ti, &tj)) {
    key("r");
    s.counts.games++;
    s.counts.restarts++;
    if (vacant() > 0) s.counts.stuck++;
    s.boards = invariants::counts().new_games;
    s.step = Step::restarting;
    return;
  }
  s.si = si, s.sj = sj, s.ti = ti, s.tj = tj;
  click_square(si, sj);
  s.step = Step::selecting;
}

}  // namespace

void reset(uint32_t seed, unsigned games) {
  s = State();
  s.rng = seed ? seed : 1;
  s.wanted = games;
}

void on_poll(PollKind kind) {
  if (!headless_script_done()) return;
  // The Top 10 asks for a name with the pointer hidden: nothing else reads
  // the keyboard then. The name goes in once; the editor takes a key a pass.
  if (kind == PollKind::keyboard && !pointer_visible() && !invariants::at_main_loop()) {
    if (s.named) return;
    s.named = true;
    script("type Autoplay\nkey enter\n");
    s.counts.names++;
    return;
  }
  if (invariants::at_main_loop()) return at_main_loop();
  if (selectat == 1 && kind == PollKind::mouse) {
    if (s.step == Step::selecting) {
      s.vacant_before = vacant();
      click_square(s.ti, s.tj);
      s.counts.moves++;
      s.step = Step::moving;
    } else if (s.step == Step::moving) {
      // The target was refused: let the figure go.
      click_square(s.si, s.sj);
      s.step = Step::idle;
    }
  }
}

const Counts& counts(void) { return s.counts; }

}  // namespace autoplay
