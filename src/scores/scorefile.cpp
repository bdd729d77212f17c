// SPDX-License-Identifier: MIT
// The Top 10 file "score.dat" (the bytes are in scorecodec): loading it
// into nume and pct, saving them, and the error window.
#include "scores/scorefile.h"

#include <cstring>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "scores/scorecodec.h"
#include "state/globals.h"

static const char file_name[] = "score.dat";

// The table as this program last read or wrote it. Whatever the table in
// memory holds beyond it was entered here since, and is what a save adds to
// the table on disk, which another copy of the game may have changed
// meanwhile.
static ScoreTable base;
static bool have_base = false;

static void table_from_memory(ScoreTable* t) {
  std::memcpy(t->names, nume, sizeof t->names);
  std::memcpy(t->scores, pct, sizeof t->scores);
}

static void table_to_memory(const ScoreTable& t) {
  std::memcpy(nume, t.names, sizeof nume);
  std::memcpy(pct, t.scores, sizeof pct);
}

static int load(void) {
  unsigned char data[SCORE_FILE_SIZE];
  size_t got = 0;
  if (file_read(file_name, data, sizeof data, &got) != 0) return 1;
  ScoreTable t;
  if (score_decode(data, got, t.names, t.scores) != 0) return 2;
  table_to_memory(t);
  base = t;
  have_base = true;
  return 0;
}

struct Save {
  ScoreTable mine;     // the table in memory
  ScoreTable merged;   // what goes to disk
};

// Runs while the platform holds the file: `current` is the file as it is
// now. A file that is gone or holds no table is replaced by the table in
// memory, which is all this program knows.
static void merge_with_disk(void* ctx, const unsigned char* current, size_t got,
                            unsigned char* out) {
  Save* s = static_cast<Save*>(ctx);
  s->merged = s->mine;
  if (current != nullptr && score_decode(current, got, s->merged.names, s->merged.scores) == 0)
    score_merge(have_base ? &base : nullptr, s->mine, &s->merged);
  score_encode(s->merged.names, s->merged.scores, out);
}

// A save that fails leaves the file as it was and the table in memory; the
// next save that works adds what this one would have.
static int save(void) {
  Save s;
  table_from_memory(&s.mine);
  if (file_update(file_name, SCORE_FILE_SIZE, merge_with_disk, &s) != 0) return 1;
  table_to_memory(s.merged);
  base = s.merged;
  have_base = true;
  return 0;
}

int fisi(int16_t p) {
  return p == 1 ? load() : save();
}

void iesit(int16_t p) {
  fereastra(286, 588, 182, 284, 11, 12, 4, 12, 12, 4);
  setcolor(14);
  outtextxy(416, 205, "ERROR");
  if (p == 1)
    outtextxy(320, 240, "Cannot find file \"score.dat\" !");
  else
    outtextxy(316, 240, "The file \"score.dat\" is fault !");
  alarma(1500, 200);
  alarma(900, 400);
  dos::sleep(5);
  redraw_board();
}
