// The Top 10 file "score.dat": a 3-byte signature and ten entries of a
// 10-character name ("%10s") and a 5-digit score ("%5d"), 153 bytes in all.
// Every byte after the signature is stored shifted left by one bit, so the
// file does not read as plain text.
#include "scores/scorefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock/switches.h"
#include "draw/boardface.h"
#include "draw/boxes.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "state/globals.h"

enum { FILE_SIZE = 153, ENTRY_SIZE = 15 };
static const unsigned char signature[3] = {0xE1, 0xE2, 0xE3};
static const char file_name[] = "score.dat";

static int load(void) {
  unsigned char data[FILE_SIZE];
  size_t got = 0;
  if (file_read(file_name, data, sizeof data, &got) != 0) return 1;
  for (int k = 0; k < 3; k++)
    if (k >= (int)got || data[k] != signature[k]) return 2;
  // One stored character read back. Past the end of the file the
  // end-of-file value -1 stays -1 when shifted, so a short file gives 0xFF
  // characters.
  size_t at = 3;
  auto shifted = [&]() -> int { return at < got ? data[at++] >> 1 : -1; };
  for (int k = 0; k < 10; k++) {
    for (int n = 0; n < 10; n++) nume[k][n] = (char)shifted();
    nume[k][10] = 0;
    char digits[6];
    for (int n = 0; n < 5; n++) digits[n] = (char)shifted();
    digits[5] = 0;
    pct[k] = (int16_t)std::atoi(digits);
  }
  return 0;
}

// The 153 bytes of the table, shifted as they are stored.
static void build(unsigned char* out) {
  std::memcpy(out, signature, 3);
  for (int k = 0; k < 10; k++) {
    // A name is at most 10 characters and a score at most 5 digits; a value
    // that would not fit its field is cut to it, so that an entry stays 15
    // bytes and the file 153.
    char name[11];
    std::memcpy(name, nume[k], 10);
    name[10] = 0;
    char field[32];
    std::snprintf(field, sizeof field, "%10s", name);
    std::memcpy(out + 3 + ENTRY_SIZE * k, field, 10);
    std::snprintf(field, sizeof field, "%5d", pct[k]);
    std::memcpy(out + 13 + ENTRY_SIZE * k, field, 5);
  }
  for (int n = 3; n < FILE_SIZE; n++) out[n] = (unsigned char)(out[n] << 1);
}

// A failed save is reported, the table stays in memory, and the next
// successful save writes it.
static int save(void) {
  unsigned char data[FILE_SIZE];
  build(data);
  return file_save(file_name, data, FILE_SIZE);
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
