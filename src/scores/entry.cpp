// SPDX-License-Identifier: MIT
// The Top-10 entry: Quit with its check for a place, the new entry in the
// Top 10 window and the one-line name editor.
#include "scores/entry.h"

#include <cstring>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "input/bracket.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "scores/scorefile.h"
#include "scores/table.h"
#include "state/globals.h"


void iesiree(void) {
  bracket_open();
  // A score equal to the tenth does not enter, and an equal score already
  // in the table stays above the new one. Quit takes its time over each
  // place it passes.
  if (scor > pct[9]) {
    for (int16_t p = 0; p < 10; p++) {
      if (pct[p] < scor) {
        topn(p);
        break;
      }
      dos::delay(500);
    }
  }
  bracket_close();
  iesire = 0;
}

void topn(int16_t p) {
  if (p < 0 || p > 9) return;
  // The pointer stays hidden for the whole entry.
  bracket_open();
  fereastra(286, 588, 82, 384, 11, 15, 8, 7, 15, 8);
  tasta(330, 332, 543, 545, 133, 135, 310, 312, 8, 15, 7);
  setcolor(4);
  outtextxy(410, 105, "TOP 10");

  // Room for the new entry; the old tenth is lost.
  for (int16_t k = 9; k > p; k--) {
    std::memcpy(nume[k], nume[k - 1], sizeof nume[k]);
    pct[k] = pct[k - 1];
  }
  pct[p] = scor;

  setcolor(4);
  top_rows();
  intro(400, 150 + 15 * p, 490, 160 + 15 * p, 10, 7);
  std::memcpy(nume[p], bb, sizeof nume[p]);

  // A failed save is shown, and the game goes on with the entry in memory.
  int r = fisi(2);
  if (r != 0) iesit((int16_t)r);
  redraw_board();
  bracket_close();
}

// Both lines of the insertion mark under character cell `in`.
static void mark(int16_t x1, int16_t y1, int16_t in) {
  line(x1 + 8 * in + 1, y1 + 9, x1 + 8 * in + 7, y1 + 9);
  line(x1 + 8 * in + 1, y1 + 8, x1 + 8 * in + 7, y1 + 8);
}

void intro(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t nr, int16_t cul) {
  // bb holds ten characters and the zero.
  if (nr > 10) nr = 10;
  if (nr < 1) nr = 1;
  int16_t in = 0, tem = 0, ies = 0, c = 0, t = 0;
  bool ended = false;
  banda(x1, y1, x2, y2, cul);
  std::memset(bb, 0, sizeof bb);

  // The entry cannot be cancelled: attempts run until Enter finds a name.
  while (iesire != 0) {
    iesire = 0;
    ies = 1;
    in = 0;
    while (ies == 1) {
      // Asked twice to end the program (the first request is what quits):
      // the name stands as typed so far.
      if (dos::quit_requests() >= 2) {
        ended = true;
        break;
      }
      t = dos::kb_check();
      if (t != 0) {
        // Only the character code counts: a key without one gives 0, which
        // ends the name where it stands.
        c = (int16_t)(dos::kb_read() & 0xFF);
        if (c == 8) {
          if (in > 0) {
            in--;
            bb[in] = 0;
          } else {
            alarma(2000, 100);
          }
        } else if (c == 13) {
          ies = 0;
        } else if (in < nr) {
          bb[in] = (char)c;
          in++;
          bb[in] = 0;
        } else {
          bb[nr - 1] = (char)c;
          alarma(2000, 100);
        }
        banda(x1, y1, x2, y2, cul);
        setcolor(4);
        outtextxy(x1, y1 + 2, bb);
      }
      // The insertion mark blinks, three passes shown and three hidden;
      // a full field has no mark and polls without a pause.
      if (in < nr) {
        tem++;
        if (tem == 3) {
          setcolor(4);
          mark(x1, y1, in);
        }
        if (tem == 6) {
          setcolor(cul);
          tem = 0;
          mark(x1, y1, in);
        }
        dos::delay(50);
      }
    }
    if (bb[0] == 0 && !ended) {
      alarma(1000, 100);
      iesire = 1;
    } else {
      if (!ended) {
        file_name_entered(bb);
      } else if (bb[0] == 0) {
        // Ended before a name was typed: the name the player last entered,
        // if there is one kept, or blanks.
        size_t got = 0;
        file_last_name(bb, (size_t)nr, &got);
        bb[got] = 0;
        for (size_t k = 0; k < got; k++)
          if ((unsigned char)bb[k] < ' ') bb[k] = ' ';
      }
      for (t = (int16_t)std::strlen(bb); t < 10; t++) bb[t] = ' ';
      bb[10] = 0;
    }
  }
  iesire = 1;
}
