// SPDX-License-Identifier: MIT
// A small zlib stream codec of the recorder's own (RFC 1950 around RFC
// 1951), for a build without zlib: the page's. Its packer writes
// fixed-code blocks, which any inflater reads; its unpacker reads every
// valid stream, zlib's included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The CRC-32 of zlib's crc32(), continued from crc (0 to begin).
uint32_t zpack_crc32(uint32_t crc, const unsigned char* data, size_t n);

// data packed as a zlib stream.
std::vector<unsigned char> zpack_deflate(const unsigned char* data, size_t n);

// Unpacks a zlib stream of exactly n bytes into out[0..cap): true when the
// stream is whole and valid, its checksum matches, it fills exactly *got
// bytes (at most cap) and nothing follows it.
bool zpack_inflate(const unsigned char* packed, size_t packed_n, unsigned char* out, size_t cap,
                   size_t* got);
