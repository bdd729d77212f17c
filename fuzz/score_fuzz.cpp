// SPDX-License-Identifier: MIT
// libFuzzer: the score file's loader and saver on bytes of any kind and
// length (see tools/score_check.h for what must hold).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "score_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string failed = score_bytes_check(data, size);
  if (!failed.empty()) {
    std::fprintf(stderr, "score_fuzz: %s\n", failed.c_str());
    std::abort();
  }
  return 0;
}
