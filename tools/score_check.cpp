// SPDX-License-Identifier: MIT
#include "score_check.h"

#include <cstdlib>
#include <cstring>

#include "scores/scorecodec.h"

namespace {

// The file as the original read it, byte by byte: the stored character or
// the end-of-file value -1, shifted back.
int stored(const uint8_t* data, size_t n, size_t at) {
  return at < n && at < SCORE_FILE_SIZE ? data[at] >> 1 : -1;
}

bool sorted(const ScoreTable& t) {
  for (int k = 1; k < 10; k++)
    if (t.scores[k] > t.scores[k - 1]) return false;
  return true;
}

bool holds(const ScoreTable& t, const char* name, int16_t score) {
  for (int k = 0; k < 10; k++)
    if (t.scores[k] == score && std::strncmp(t.names[k], name, 10) == 0) return true;
  return false;
}

std::string check_merge(const uint8_t* data, size_t n) {
  // Three tables from the input's bytes after the first file's worth, as
  // many as it has: base, mine and disk, each sorted as a Top 10 is.
  ScoreTable t[3];
  std::memset(t, 0, sizeof t);
  size_t at = 0;
  for (int which = 0; which < 3; which++)
    for (int k = 0; k < 10; k++) {
      for (int c = 0; c < 10; c++) t[which].names[k][c] = (char)(at < n ? data[at++] % 4 + 'a' : 'a');
      t[which].scores[k] = (int16_t)(at < n ? data[at++] % 8 : 0);
    }
  for (auto& x : t)
    for (int k = 1; k < 10; k++)
      for (int j = k; j > 0 && x.scores[j] > x.scores[j - 1]; j--) std::swap(x.scores[j], x.scores[j - 1]);
  const ScoreTable& base = t[0];
  const ScoreTable& mine = t[1];
  ScoreTable disk = t[2];
  const ScoreTable before = disk;
  score_merge(n % 2 ? &base : nullptr, mine, &disk);
  if (!sorted(disk)) return "the merge left the table out of order";
  for (int k = 0; k < 10; k++)
    if (!holds(before, disk.names[k], disk.scores[k]) && !holds(mine, disk.names[k], disk.scores[k]))
      return "the merge made up the entry " + std::to_string(k);
  if (disk.scores[9] < before.scores[9]) return "the merge lowered the tenth score";
  // Merging the table with itself as its base adds nothing.
  ScoreTable same = mine;
  score_merge(&mine, mine, &same);
  if (std::memcmp(&same, &mine, sizeof same) != 0) return "a merge with nothing new changed the table";
  return "";
}

}  // namespace

std::string score_bytes_check(const uint8_t* data, size_t n) {
  ScoreTable t;
  std::memset(&t, 0x55, sizeof t);
  const ScoreTable untouched = t;
  int r = score_decode(data, n, t.names, t.scores);
  bool signed_ok = n >= 3 && data[0] == 0xE1 && data[1] == 0xE2 && data[2] == 0xE3;
  if (r != 0 && r != 2) return "score_decode gave " + std::to_string(r);
  if ((r == 0) != signed_ok) return r == 0 ? "a file without the signature loaded" : "a file with the signature refused";
  if (r == 2) {
    if (std::memcmp(&t, &untouched, sizeof t) != 0) return "a refused file changed the table";
    return check_merge(data, n);
  }

  // The table is what the original's read gives: each name its ten
  // stored characters and a zero, each score its five read as atoi reads.
  for (int k = 0; k < 10; k++) {
    for (int c = 0; c < 10; c++)
      if (t.names[k][c] != (char)stored(data, n, 3 + 15 * k + c))
        return "name " + std::to_string(k) + " character " + std::to_string(c) + " is not the stored one";
    if (t.names[k][10] != 0) return "name " + std::to_string(k) + " has no terminating zero";
    char digits[6];
    for (int c = 0; c < 5; c++) digits[c] = (char)stored(data, n, 13 + 15 * k + c);
    digits[5] = 0;
    if (t.scores[k] != (int16_t)std::atoi(digits)) return "score " + std::to_string(k) + " is not its digits";
  }

  // A save of that table is the fixed 153 bytes, and the file it writes
  // reads back as a table that saves the very same bytes again.
  unsigned char once[SCORE_FILE_SIZE], twice[SCORE_FILE_SIZE];
  score_encode(t.names, t.scores, once);
  if (once[0] != 0xE1 || once[1] != 0xE2 || once[2] != 0xE3) return "a save lost the signature";
  ScoreTable back;
  if (score_decode(once, sizeof once, back.names, back.scores) != 0) return "a saved file does not load";
  score_encode(back.names, back.scores, twice);
  if (std::memcmp(once, twice, sizeof once) != 0) return "a saved file, loaded and saved again, changed";
  // Scores of five characters come back as they were; names of ten plain
  // characters too.
  for (int k = 0; k < 10; k++) {
    if (t.scores[k] >= -9999 && back.scores[k] != t.scores[k])
      return "score " + std::to_string(k) + " did not come back from a save";
    bool plain = true;
    for (int c = 0; c < 10; c++) plain = plain && t.names[k][c] > 0;
    if (plain && std::memcmp(back.names[k], t.names[k], 11) != 0)
      return "name " + std::to_string(k) + " did not come back from a save";
  }
  return check_merge(data + 3, n - 3);
}
