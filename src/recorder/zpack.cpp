// SPDX-License-Identifier: MIT
#include "recorder/zpack.h"

#include <cstring>

namespace {

// Packs bytes into a zlib stream and unpacks one. Packing is a single greedy pass: each step emits
// a match or a literal in deflate's fixed codes through BitWriter, then come the end code, a flush
// and the Adler-32. Unpacking checks the header, then reads block after block through one
// BitReader and one Output, so held bits and earlier output carry over from block to block. A read
// past the input clears ok, which stays false and makes the unpacking fail.
const unsigned short LEN_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Length symbol 257 + i means LEN_BASE[i] plus the value of LEN_EXTRA[i] further bits: index 8 has
// base 11 and one bit, so it covers 11 and 12.
const unsigned char LEN_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned short DIST_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                      33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned char DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

uint32_t adler32(const unsigned char* p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n > 0) {
    // 5552 bytes is the longest run for which b cannot overflow 32 bits, so the remainders are
    // taken once per run.
    size_t k = n < 5552 ? n : 5552;
    n -= k;
    while (k--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

// ---- packing ----

struct BitWriter {
  std::vector<unsigned char>* out;
  uint32_t acc = 0;
  int n = 0;
  void put(uint32_t bits, int count) {  // count <= 24, least significant first
    // Fewer than 8 bits are held between calls, so 24 more still fit in acc.
    acc |= bits << n;
    n += count;
    while (n >= 8) {
      out->push_back((unsigned char)acc);
      acc >>= 8;
      n -= 8;
    }
  }
  // A Huffman code, which goes most significant bit first.
  void code(uint32_t c, int len) {
    // put() sends the lowest bit first, so the code is mirrored: 0x30 in 8 bits becomes 0x0C.
    uint32_t r = 0;
    for (int i = 0; i < len; i++) r |= ((c >> i) & 1) << (len - 1 - i);
    put(r, len);
  }
  void flush() {
    // Pads the last byte with zero bits, so that the checksum starts on a byte boundary.
    if (n > 0) out->push_back((unsigned char)acc);
    acc = 0;
    n = 0;
  }
};

void fixed_literal(BitWriter& w, unsigned v) {
  if (v < 144) w.code(0x30 + v, 8);
  else if (v < 256) w.code(0x190 + (v - 144), 9);
  else if (v < 280) w.code(v - 256, 7);
  else w.code(0xC0 + (v - 280), 8);
}

void fixed_match(BitWriter& w, unsigned len, unsigned dist) {
  // Takes the highest base not above len, which must be 3..258. Length 20 stops at base 19, index
  // 12: symbol 269, then 1 in two extra bits. The search starts at the top, so 258 gets its own
  // symbol.
  int c = 28;
  while (LEN_BASE[c] > len) c--;
  fixed_literal(w, 257 + (unsigned)c);
  if (LEN_EXTRA[c]) w.put(len - LEN_BASE[c], LEN_EXTRA[c]);
  int d = 29;
  while (DIST_BASE[d] > dist) d--;
  w.code((uint32_t)d, 5);
  if (DIST_EXTRA[d]) w.put(dist - DIST_BASE[d], DIST_EXTRA[d]);
}

// ---- unpacking ----

struct Huffman {
  // count[k] is the number of codes of length k; symbol lists the coded symbols by length, then by
  // value.
  short count[16];
  short symbol[320];
};

struct BitReader {
  const unsigned char* p;
  const unsigned char* end;
  uint32_t acc = 0;
  int n = 0;
  bool ok = true;
  uint32_t bits(int need) {  // need <= 16
    while (n < need) {
      if (p == end) {
        ok = false;
        return 0;
      }
      // Bytes are taken only when needed, so fewer than 8 bits remain after a read. The stored
      // block and the final check in zpack_inflate rely on this.
      acc |= (uint32_t)*p++ << n;
      n += 8;
    }
    uint32_t v = acc & ((1u << need) - 1);
    acc >>= need;
    n -= need;
    return v;
  }
  int decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; len++) {
      code |= (int)bits(1);
      if (!ok) return -1;
      int count = h.count[len];
      // first is the lowest code of this length and index the number of shorter codes. With
      // lengths 1, 2, 2 the bits 1, 1 give code 3, first 2, index 1: symbol[2].
      if (code - count < first) return h.symbol[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

// Builds h from lengths; false when the lengths oversubscribe the codes.
// An incomplete code is allowed only as deflate allows it (a single code).
bool build(Huffman* h, const unsigned char* length, int n) {
  std::memset(h->count, 0, sizeof h->count);
  for (int s = 0; s < n; s++) h->count[length[s]]++;
  // With no codes at all, decode() finds nothing and returns -1, so a block of literals alone can
  // do without distance codes.
  if (h->count[0] == n) return true;
  // left counts the codes still free at each length. Three codes of length 1 give 2 - 3 = -1 and
  // are refused.
  int left = 1;
  for (int len = 1; len < 16; len++) {
    left <<= 1;
    left -= h->count[len];
    if (left < 0) return false;
  }
  short offs[16];
  offs[1] = 0;
  for (int len = 1; len < 15; len++) offs[len + 1] = (short)(offs[len] + h->count[len]);
  for (int s = 0; s < n; s++)
    if (length[s] != 0) h->symbol[offs[length[s]]++] = (short)s;
  return true;
}

struct Output {
  unsigned char* out;
  size_t cap;
  size_t n = 0;
};

bool codes(BitReader& r, Output& o, const Huffman& lit, const Huffman& dist) {
  for (;;) {
    int s = r.decode(lit);
    if (s < 0) return false;
    if (s < 256) {
      if (o.n >= o.cap) return false;
      o.out[o.n++] = (unsigned char)s;
    } else if (s == 256) {
      return true;
    } else {
      s -= 257;
      // The fixed code can also yield 286 and 287, which stand for no length.
      if (s >= 29) return false;
      size_t len = LEN_BASE[s] + r.bits(LEN_EXTRA[s]);
      int d = r.decode(dist);
      if (d < 0 || d >= 30) return false;
      size_t back = DIST_BASE[d] + r.bits(DIST_EXTRA[d]);
      if (!r.ok || back > o.n || len > o.cap - o.n) return false;
      // Copied byte by byte because source and target may overlap: distance 1 with length 5
      // repeats the last byte five times.
      for (size_t i = 0; i < len; i++, o.n++) o.out[o.n] = o.out[o.n - back];
    }
  }
}

bool dynamic(BitReader& r, Output& o) {
  static const unsigned char ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int nlen = (int)r.bits(5) + 257;
  int ndist = (int)r.bits(5) + 1;
  int ncode = (int)r.bits(4) + 4;
  if (!r.ok || nlen > 286 || ndist > 30) return false;
  unsigned char lengths[320] = {};
  for (int i = 0; i < ncode; i++) lengths[ORDER[i]] = (unsigned char)r.bits(3);
  if (!r.ok) return false;
  Huffman lencode;
  if (!build(&lencode, lengths, 19)) return false;
  // The array now takes the real code lengths; those left from the first code must not show
  // through.
  std::memset(lengths, 0, sizeof lengths);
  int i = 0;
  // Literal and distance lengths form one sequence, so a repeat may run across the border between
  // them.
  while (i < nlen + ndist) {
    int s = r.decode(lencode);
    if (s < 0) return false;
    if (s < 16) {
      lengths[i++] = (unsigned char)s;
      continue;
    }
    unsigned char v = 0;
    int rep;
    if (s == 16) {
      if (i == 0) return false;
      v = lengths[i - 1];
      rep = 3 + (int)r.bits(2);
    } else if (s == 17) {
      rep = 3 + (int)r.bits(3);
    } else {
      rep = 11 + (int)r.bits(7);
    }
    if (!r.ok || i + rep > nlen + ndist) return false;
    while (rep--) lengths[i++] = v;
  }
  // Without a code for 256 the block could never end.
  if (lengths[256] == 0) return false;
  Huffman lit, dist;
  if (!build(&lit, lengths, nlen) || !build(&dist, lengths + nlen, ndist)) return false;
  return codes(r, o, lit, dist);
}

}  // namespace

uint32_t zpack_crc32(uint32_t crc, const unsigned char* data, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  // The inversions at both ends cancel between calls, so data passed in pieces gives the same
  // result as in one call.
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::vector<unsigned char> zpack_deflate(const unsigned char* data, size_t n) {
  std::vector<unsigned char> out;
  out.reserve(n / 2 + 16);
  out.push_back(0x78);
  out.push_back(0x01);
  BitWriter w{&out};
  w.put(1, 1);  // the one and last block
  w.put(1, 2);  // fixed codes
  // Matches found through the last place each three bytes were seen.
  const int HASH_BITS = 14;
  const size_t WINDOW = 32768;
  std::vector<int64_t> head((size_t)1 << HASH_BITS, -1);
  size_t i = 0;
  while (i < n) {
    size_t best = 0, dist = 0;
    if (i + 3 <= n) {
      uint32_t h = ((uint32_t)data[i] << 16 | (uint32_t)data[i + 1] << 8 | data[i + 2]) * 2654435761u;
      h >>= 32 - HASH_BITS;
      // Different triples can share a slot, so the bytes are compared below before a match is
      // believed.
      int64_t at = head[h];
      head[h] = (int64_t)i;
      if (at >= 0 && i - (size_t)at <= WINDOW) {
        // A match may run into the bytes being packed, as codes() copies forward; in "aaaa" the
        // second byte starts a match of length 3 at distance 1.
        size_t max = n - i < 258 ? n - i : 258;
        size_t len = 0;
        while (len < max && data[(size_t)at + len] == data[i + len]) len++;
        if (len >= 3) {
          best = len;
          dist = i - (size_t)at;
        }
      }
    }
    if (best) {
      fixed_match(w, (unsigned)best, (unsigned)dist);
      // Positions inside the match are not entered in head, which saves time but can miss later
      // matches.
      i += best;
    } else {
      fixed_literal(w, data[i]);
      i++;
    }
  }
  fixed_literal(w, 256);
  w.flush();
  uint32_t a = adler32(data, n);
  for (int k = 3; k >= 0; k--) out.push_back((unsigned char)(a >> (8 * k)));
  return out;
}

bool zpack_inflate(const unsigned char* packed, size_t packed_n, unsigned char* out, size_t cap,
                   size_t* got) {
  *got = 0;
  if (packed_n < 6) return false;
  unsigned cmf = packed[0], flg = packed[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
    return false;
  // The reader stops short of the four checksum bytes, so no block can consume them.
  BitReader r{packed + 2, packed + packed_n - 4};
  Output o{out, cap};
  static Huffman fixed_lit, fixed_dist;
  static bool fixed_made = false;
  if (!fixed_made) {
    unsigned char l[288];
    for (int s = 0; s < 288; s++) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build(&fixed_lit, l, 288);
    for (int s = 0; s < 30; s++) l[s] = 5;
    build(&fixed_dist, l, 30);
    fixed_made = true;
  }
  for (;;) {
    uint32_t last = r.bits(1);
    uint32_t type = r.bits(2);
    if (!r.ok) return false;
    if (type == 0) {
      r.acc = 0;
      r.n = 0;  // to the byte
      if (r.end - r.p < 4) return false;
      unsigned len = r.p[0] | (unsigned)r.p[1] << 8;
      unsigned nlen = r.p[2] | (unsigned)r.p[3] << 8;
      r.p += 4;
      // The length is stored twice, the second time inverted, and must fit both the remaining
      // input and the room in out.
      if (len != (~nlen & 0xFFFF) || (size_t)(r.end - r.p) < len || len > o.cap - o.n) return false;
      std::memcpy(o.out + o.n, r.p, len);
      o.n += len;
      r.p += len;
    } else if (type == 1) {
      if (!codes(r, o, fixed_lit, fixed_dist)) return false;
    } else if (type == 2) {
      if (!dynamic(r, o)) return false;
    } else {
      return false;
    }
    if (last) break;
  }
  // Whole bytes still held are a fault: the checksum follows at once.
  if (r.n >= 8 || r.p != r.end) return false;
  const unsigned char* t = packed + packed_n - 4;
  uint32_t want = (uint32_t)t[0] << 24 | (uint32_t)t[1] << 16 | (uint32_t)t[2] << 8 | t[3];
  // *got stays 0 on failure, though out may already hold unpacked bytes.
  if (adler32(out, o.n) != want) return false;
  *got = o.n;
  return true;
}
