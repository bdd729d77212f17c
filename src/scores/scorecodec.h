// SPDX-License-Identifier: MIT
// The Top 10 as it is stored in "score.dat", and the rule by which a save
// joins this program's new entries to the table on disk. Pure functions of
// their arguments: no globals, no screen, no files, so that they can be fed
// any bytes at all.
#pragma once
#include <cstddef>
#include <cstdint>

enum { SCORE_FILE_SIZE = 153 };

// The 153 bytes (or fewer) of the file into ten names of 10 characters and
// ten scores. 0 done; 2 when the file does not start with the signature,
// and then names and scores are left as they were. A file shorter than 153
// bytes reads as the original read it: every stored character past the end
// is the end-of-file value -1, which stays -1 when shifted back, so missing
// name characters are 0xFF and a score field with no digit left is 0.
// Bytes past the 153rd are not looked at.
int score_decode(const unsigned char* data, size_t n, char names[10][11], int16_t scores[10]);

// The table as it is stored: the signature, then each name right-aligned in
// 10 characters and each score in 5, every byte after the signature shifted
// left by one bit. A name or a score too long for its field is cut to it.
void score_encode(const char names[10][11], const int16_t scores[10],
                  unsigned char out[SCORE_FILE_SIZE]);

struct ScoreTable {
  char names[10][11];
  int16_t scores[10];
};

// What a save writes when the file on disk holds `disk`: the table of
// `disk` with every entry this program added since `base` (the table it
// last read or wrote) put in as the Top-10 entry puts a new score: under
// every equal score, and not at all when it does not beat the tenth. The
// new entries are those of `mine` that `base` does not hold, counted with
// their number (two equal entries in `mine` and one in `base` make one new
// entry); they go in in their order in `mine`. Without a base (nullptr)
// every entry of `mine` is new. Two entries are equal when their names (up
// to 10 characters) and their scores are.
void score_merge(const ScoreTable* base, const ScoreTable& mine, ScoreTable* disk);
