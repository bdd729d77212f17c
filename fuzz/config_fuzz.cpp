// SPDX-License-Identifier: MIT
// The config file's reader on any bytes at all, held to tools/file_checks.h.
#include <cstddef>
#include <cstdint>

#include "file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!config_bytes_check(data, size).empty()) __builtin_trap();
  return 0;
}
