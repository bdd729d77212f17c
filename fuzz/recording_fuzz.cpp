// The recording reader on any bytes at all. Half the inputs are taken as
// whole files, with their checksum put right so that the reader gets past
// it; the other half as the entries of a file whose frame is whole, so that
// the fuzzer works on the entries themselves rather than on deflate's data.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/recording.h"

static void put_varint(std::vector<unsigned char>* o, uint64_t v) {
  while (v >= 0x80) {
    o->push_back((unsigned char)(v | 0x80));
    v >>= 7;
  }
  o->push_back((unsigned char)v);
}

static void put_crc(std::vector<unsigned char>* o) {
  uint32_t crc = (uint32_t)crc32(0, o->data(), (uInt)o->size());
  for (int i = 0; i < 4; i++) o->push_back((unsigned char)(crc >> (8 * i)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> file;
  if (data[0] & 1) {
    file.assign(data + 1, data + size);
    if (file.size() >= 4) {
      file.resize(file.size() - 4);
      put_crc(&file);
    }
  } else {
    file = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A, 1, 0, 0, 0};
    uLongf packed_n = compressBound((uLong)(size - 1));
    std::vector<unsigned char> packed(packed_n);
    if (compress2(packed.data(), &packed_n, data + 1, (uLong)(size - 1), 1) != Z_OK) return 0;
    put_varint(&file, size - 1);
    put_varint(&file, packed_n);
    file.insert(file.end(), packed.begin(), packed.begin() + (long)packed_n);
    put_crc(&file);
  }
  Recording rec;
  std::string err;
  if (!recording_decode(file.data(), file.size(), &rec, &err) && err.empty()) __builtin_trap();
  return 0;
}
