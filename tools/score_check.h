// SPDX-License-Identifier: MIT
// What the score file's codec must do with bytes of any kind and length:
// the loader's answers, the table it gives, the file a save would write
// from that table, and the merge of a save on such tables. Used by the
// score fuzzer and, on its corpus, by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "" when every property holds; else what failed.
std::string score_bytes_check(const uint8_t* data, size_t n);
