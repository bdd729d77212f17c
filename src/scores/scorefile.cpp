// The Top 10 file "score.dat": a 3-byte signature and ten entries of a
// 10-character name ("%10s") and a 5-digit score ("%5d"), 153 bytes in all.
// Every byte after the signature is stored shifted left by one bit, so the
// file does not read as plain text.
#include "scores/scorefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "clock/switches.h"
#include "draw/boxes.h"
#include "draw/screen.h"
#include "platform/dos.h"
#include "platform/graphics.h"

char nume[10][11];
int16_t pct[10];

ssize_t (*fisi_write)(int fd, const void* buf, size_t n) = ::write;

enum { FILE_SIZE = 153, ENTRY_SIZE = 15 };
static const unsigned char signature[3] = {0xE1, 0xE2, 0xE3};
static const char file_name[] = "score.dat";
static const char temp_name[] = "score.dat.tmp";

// One stored character read back. Past the end of the file the end-of-file
// value -1 stays -1 when shifted, so a short file gives 0xFF characters.
static int read_shifted(FILE* f) {
  int c = std::fgetc(f);
  return c < 0 ? -1 : c >> 1;
}

static int load(void) {
  FILE* f = std::fopen(file_name, "rb");
  if (f == nullptr) return 1;
  std::fseek(f, 0, SEEK_SET);
  for (int k = 0; k < 3; k++) {
    if (std::fgetc(f) != signature[k]) {
      std::fclose(f);
      return 2;
    }
  }
  for (int k = 0; k < 10; k++) {
    for (int n = 0; n < 10; n++) nume[k][n] = (char)read_shifted(f);
    nume[k][10] = 0;
    char digits[6];
    for (int n = 0; n < 5; n++) digits[n] = (char)read_shifted(f);
    digits[5] = 0;
    pct[k] = (int16_t)std::atoi(digits);
  }
  std::fclose(f);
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

static bool write_all(int fd, const unsigned char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = fisi_write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= (size_t)w;
  }
  return true;
}

// The new table goes to a file of its own first and replaces the old one by
// a rename only once it is whole on disk: a save that dies or runs out of
// space half way leaves the old "score.dat" as it was. Every write, the
// flush and the close are checked; a failure is reported, the table stays
// in memory, and the next successful save writes it.
static int save(void) {
  unsigned char data[FILE_SIZE];
  build(data);

  int fd = ::open(temp_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  bool ok = write_all(fd, data, FILE_SIZE);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp_name);
    return 2;
  }
  if (::rename(temp_name, file_name) != 0) {
    // "score.dat" cannot be replaced (a folder of that name, say): as when
    // it cannot be opened for writing.
    ::unlink(temp_name);
    return 1;
  }
  // Make the rename itself durable; the new file is in place already, so a
  // failure here is not a failed save.
  int dir = ::open(".", O_RDONLY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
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
