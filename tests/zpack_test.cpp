// SPDX-License-Identifier: MIT
// The recorder's own zlib codec, for builds without zlib, against zlib
// itself: what zlib packs (stored, fixed and dynamic blocks) it unpacks,
// what it packs zlib unpacks, its checksum is zlib's, and a damaged,
// short or overlong stream is refused without writing past its room.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recorder/zpack.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Input {
  const char* name;
  Bytes data;
};

std::vector<Input> inputs() {
  std::mt19937 rng(23);
  std::vector<Input> t;
  t.push_back({"empty", {}});
  t.push_back({"one byte", {0x42}});
  std::string text = "the selection loop confines the pointer to the board; ";
  Bytes prose;
  for (int i = 0; i < 50; i++) prose.insert(prose.end(), text.begin(), text.end());
  t.push_back({"repeated text", prose});
  t.push_back({"a long run", Bytes(100000, 0)});
  Bytes noise(70000);
  for (auto& b : noise) b = (unsigned char)rng();
  t.push_back({"noise", noise});
  // Repeats from as far back as the window reaches, and farther.
  Bytes far(noise.begin(), noise.begin() + 40000);
  far.insert(far.end(), noise.begin(), noise.begin() + 40000);
  t.push_back({"far repeats", far});
  // Entries as a recording makes them: small numbers, mostly alike.
  Bytes entries;
  for (int i = 0; i < 60000; i++) {
    entries.push_back((unsigned char)(8 + (i % 7 == 0)));
    entries.push_back((unsigned char)(rng() % 3));
  }
  t.push_back({"entries", entries});
  return t;
}

Bytes zlib_pack(const Bytes& d, int level) {
  uLongf n = compressBound((uLong)d.size());
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, d.data(), (uLong)d.size(), level), Z_OK);
  out.resize(n);
  return out;
}

bool own_unpack(const Bytes& packed, size_t cap, Bytes* out) {
  out->assign(cap + 16, 0xEE);  // a guard past the room
  size_t got = 0;
  bool ok = zpack_inflate(packed.data(), packed.size(), out->data(), cap, &got);
  for (size_t i = cap; i < out->size(); i++)
    if ((*out)[i] != 0xEE) ADD_FAILURE() << "wrote past its room at " << i;
  out->resize(ok ? got : 0);
  return ok;
}

TEST(Zpack, UnpacksWhatZlibPacksAtEveryLevel) {
  for (const Input& in : inputs())
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE(std::string(in.name) + " level " + std::to_string(level));
      Bytes got;
      ASSERT_TRUE(own_unpack(zlib_pack(in.data, level), in.data.size(), &got));
      EXPECT_EQ(got, in.data);
    }
}

TEST(Zpack, ZlibUnpacksWhatItPacks) {
  for (const Input& in : inputs()) {
    SCOPED_TRACE(in.name);
    Bytes packed = zpack_deflate(in.data.data(), in.data.size());
    Bytes got(in.data.size() + 1);
    uLongf n = (uLongf)got.size();
    ASSERT_EQ(uncompress(got.data(), &n, packed.data(), (uLong)packed.size()), Z_OK);
    got.resize(n);
    EXPECT_EQ(got, in.data);
    Bytes back;
    ASSERT_TRUE(own_unpack(packed, in.data.size(), &back));
    EXPECT_EQ(back, in.data);
  }
  // It does pack: repeats cost far less than they hold.
  Bytes run(100000, 7);
  EXPECT_LT(zpack_deflate(run.data(), run.size()).size(), 2000u);
}

TEST(Zpack, ChecksumIsZlibs) {
  for (const Input& in : inputs()) {
    SCOPED_TRACE(in.name);
    uLong want = crc32(0, in.data.data(), (uInt)in.data.size());
    EXPECT_EQ(zpack_crc32(0, in.data.data(), in.data.size()), (uint32_t)want);
    // Continued in two parts.
    size_t half = in.data.size() / 2;
    uint32_t c = zpack_crc32(0, in.data.data(), half);
    EXPECT_EQ(zpack_crc32(c, in.data.data() + half, in.data.size() - half), (uint32_t)want);
  }
}

TEST(Zpack, RefusesDamagedStreams) {
  Bytes data = inputs()[6].data;
  for (int level : {0, 6}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Bytes good = zlib_pack(data, level);
    Bytes out;
    struct Case {
      const char* what;
      Bytes packed;
      size_t cap;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 5), data.size()});
    cases.push_back({"only the header", Bytes(good.begin(), good.begin() + 2), data.size()});
    Bytes trailing = good;
    trailing.push_back(0);
    cases.push_back({"a byte after its end", trailing, data.size()});
    Bytes bad_sum = good;
    bad_sum.back() ^= 1;
    cases.push_back({"its checksum", bad_sum, data.size()});
    Bytes bad_head = good;
    bad_head[0] = 0x79;
    cases.push_back({"not deflate", bad_head, data.size()});
    cases.push_back({"too little room", good, data.size() - 1});
    for (size_t at : {good.size() / 3, good.size() / 2}) {
      Bytes flipped = good;
      flipped[at] ^= 0x10;
      cases.push_back({"a flipped bit", flipped, data.size()});
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_FALSE(own_unpack(c.packed, c.cap, &out));
    }
  }
}

// Random bytes after a valid header: whatever they decode to, the codec
// stays within its room and its input.
TEST(Zpack, GarbageStaysInBounds) {
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; i++) {
    Bytes g(6 + rng() % 200);
    for (auto& b : g) b = (unsigned char)rng();
    g[0] = 0x78;
    g[1] = 0x01;
    Bytes out;
    own_unpack(g, 300, &out);
  }
}

}  // namespace
