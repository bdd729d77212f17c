// SPDX-License-Identifier: MIT
// What the fuzzers hold the readers of outside files to, on any bytes at
// all; the fuzzers and the replay of their corpus in the tests share it.
// Each returns "" when the reader behaved, or what it did wrong.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The recording reader. The first byte says how the rest is taken: as a
// whole file of the format in one piece, its checksum put right so that
// the reader gets past it (1); as the entries of a file of either format
// whose frame is whole, so that a fuzzer works on the entries themselves
// rather than on deflate's data (0: in one piece; 2: in blocks, cut where
// the bytes say); or as a file just as it is (3). A refusal must say why,
// and a file taken must list to its end (or, cut, to its last whole block)
// within the reader's bounds.
std::string recording_bytes_check(const uint8_t* data, size_t size);

// The config file's reader: any bytes give settings within their ranges,
// at most a few warnings of printable ASCII, and the settings written back
// read again to themselves without a warning.
std::string config_bytes_check(const uint8_t* data, size_t size);
