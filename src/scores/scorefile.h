// The Top 10 in memory and in "score.dat".
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

extern char nume[10][11];
extern int16_t pct[10];

int fisi(int16_t p);      // 1 load; anything else save. 0 done, 1 cannot open, 2 faulty
void iesit(int16_t p);    // the 5-second error window

// The save writes the table to "score.dat.tmp" beside the old file and puts
// it in place by a rename, so an interrupted save leaves the old file whole.
// Its writes go through this pointer (POSIX write by default); a test can put
// a writer in its place that fails or stops part way, as a full disk or a
// killed program would.
extern ssize_t (*fisi_write)(int fd, const void* buf, size_t n);
