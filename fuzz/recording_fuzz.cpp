// SPDX-License-Identifier: MIT
// The recording reader on any bytes at all, held to tools/file_checks.h:
// the first byte says how the rest is taken (a whole file of the format
// in one piece, its checksum put right; the entries of a file of either
// format whose frame is whole, in blocks cut where the bytes say; or a
// file just as it is).
#include <cstddef>
#include <cstdint>

#include "file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!recording_bytes_check(data, size).empty()) __builtin_trap();
  return 0;
}
