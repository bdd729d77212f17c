// SPDX-License-Identifier: MIT
// The bytes of "score.dat" and the table they hold, and the merge of a save.
#include "scores/scorecodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { ENTRY_SIZE = 15 };
static const unsigned char signature[3] = {0xE1, 0xE2, 0xE3};

int score_decode(const unsigned char* data, size_t n, char names[10][11], int16_t scores[10]) {
  for (size_t k = 0; k < 3; k++)
    if (k >= n || data[k] != signature[k]) return 2;
  // One stored character read back. Past the end of the file the
  // end-of-file value -1 stays -1 when shifted, so a short file gives 0xFF
  // characters.
  size_t at = 3;
  auto shifted = [&]() -> int { return at < n && at < SCORE_FILE_SIZE ? data[at++] >> 1 : -1; };
  for (int k = 0; k < 10; k++) {
    for (int c = 0; c < 10; c++) names[k][c] = (char)shifted();
    names[k][10] = 0;
    char digits[6];
    for (int c = 0; c < 5; c++) digits[c] = (char)shifted();
    digits[5] = 0;
    scores[k] = (int16_t)std::atoi(digits);
  }
  return 0;
}

void score_encode(const char names[10][11], const int16_t scores[10],
                  unsigned char out[SCORE_FILE_SIZE]) {
  std::memcpy(out, signature, 3);
  for (int k = 0; k < 10; k++) {
    // A name is at most 10 characters and a score at most 5 digits; a value
    // that would not fit its field is cut to it, so that an entry stays 15
    // bytes and the file 153.
    char name[11];
    std::memcpy(name, names[k], 10);
    name[10] = 0;
    char field[32];
    std::snprintf(field, sizeof field, "%10s", name);
    std::memcpy(out + 3 + ENTRY_SIZE * k, field, 10);
    std::snprintf(field, sizeof field, "%5d", scores[k]);
    std::memcpy(out + 13 + ENTRY_SIZE * k, field, 5);
  }
  for (int c = 3; c < SCORE_FILE_SIZE; c++) out[c] = (unsigned char)(out[c] << 1);
}

static bool same_entry(const ScoreTable& a, int i, const ScoreTable& b, int j) {
  return a.scores[i] == b.scores[j] && std::strncmp(a.names[i], b.names[j], 10) == 0;
}

// The Top-10 entry's rule (iesiree and topn): the first place whose score
// is lower takes the new entry and the rest move down, the old tenth lost.
static void enter(ScoreTable* t, const char* name, int16_t score) {
  if (score <= t->scores[9]) return;
  for (int p = 0; p < 10; p++) {
    if (t->scores[p] < score) {
      for (int k = 9; k > p; k--) {
        std::memcpy(t->names[k], t->names[k - 1], sizeof t->names[k]);
        t->scores[k] = t->scores[k - 1];
      }
      std::memcpy(t->names[p], name, 10);
      t->names[p][10] = 0;
      t->scores[p] = score;
      return;
    }
  }
}

void score_merge(const ScoreTable* base, const ScoreTable& mine, ScoreTable* disk) {
  // `mine` and `disk` may be one table: nothing would be new then, but the
  // entries are taken from a copy all the same.
  const ScoreTable ours = mine;
  bool matched[10] = {false};
  for (int k = 0; k < 10; k++) {
    bool known = false;
    for (int j = 0; base != nullptr && j < 10 && !known; j++) {
      if (!matched[j] && same_entry(ours, k, *base, j)) {
        matched[j] = true;
        known = true;
      }
    }
    if (!known) enter(disk, ours.names[k], ours.scores[k]);
  }
}
