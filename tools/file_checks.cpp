// SPDX-License-Identifier: MIT
#include "file_checks.h"

#include <zlib.h>

#include <vector>

#include "desktop/options.h"
#include "recorder/recording.h"
#include "recorder/recording_file.h"

namespace {

// Writes seven bits a byte, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02, and zero still takes one byte.
void put_varint(std::vector<unsigned char>* o, uint64_t v) {
  while (v >= 0x80) {
    o->push_back((unsigned char)(v | 0x80));
    v >>= 7;
  }
  o->push_back((unsigned char)v);
}

// The sum covers all that the vector holds so far, header included, so this has to be the last
// thing appended. It goes in low byte first.
void put_crc(std::vector<unsigned char>* o) {
  uint32_t crc = (uint32_t)crc32(0, o->data(), (uInt)o->size());
  for (int i = 0; i < 4; i++) o->push_back((unsigned char)(crc >> (8 * i)));
}

}  // namespace

// The low two bits of the first byte choose how the rest becomes a file: 2 builds it from blocks,
// 3 takes the bytes as they are, 1 puts a matching checksum over the last four, 0 packs them as a
// body. An empty result means no rule was broken, and a file refused with a reason counts as that
// too.
std::string recording_bytes_check(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  std::vector<unsigned char> file;
  if ((data[0] & 3) == 2) {
    // Blocks of entries: each pair of bytes gives the next block's length
    // and how far on in time it reaches.
    file = recording_bytes::recording_head(RecordingHeader());
    size_t at = 1;
    uint64_t ms = 0;
    // Both bytes of a pair must be there. Bytes 4 and 10 give a block of 5 bytes that ends 10 ms
    // after the one before.
    while (at + 1 < size) {
      size_t n = 1 + data[at];
      ms += data[at + 1];
      at += 2;
      // The last block is cut to what is left, which is nothing when the pair ends the input.
      if (n > size - at) n = size - at;
      if (!recording_bytes::recording_block(data + at, n, ms, &file)) return "";
      at += n;
    }
  } else if ((data[0] & 3) == 3) {
    file.assign(data + 1, data + size);
  } else if (data[0] & 1) {
    file.assign(data + 1, data + size);
    if (file.size() >= 4) {
      file.resize(file.size() - 4);
      put_crc(&file);
    }
  } else {
    file = {'M', 'I', 'B', 'O', 'R', 'E', 'C', 0x1A, 1, 0, 0, 0};
    uLongf packed_n = compressBound((uLong)(size - 1));
    std::vector<unsigned char> packed(packed_n);
    if (compress2(packed.data(), &packed_n, data + 1, (uLong)(size - 1), 1) != Z_OK) return "";
    put_varint(&file, size - 1);
    put_varint(&file, packed_n);
    file.insert(file.end(), packed.begin(), packed.begin() + (long)packed_n);
    put_crc(&file);
  }
  Recording rec;
  std::string err;
  if (!recording_decode(file.data(), file.size(), &rec, &err))
    return err.empty() ? "a recording refused without a reason" : "";
  if (rec.body.size() > recording_bytes::MAX_BODY) return "a body beyond its bound";
  RecordingEntries it(rec);
  RecordedEntry e;
  uint64_t n = 0, seq = 0;
  const char* why = nullptr;
  while (it.next(&e, &why)) {
    n++;
    // Equal numbers may follow each other; only a step back is an error.
    if (e.seq < seq) return "the call numbers went back";
    seq = e.seq;
  }
  // The decoder has accepted the file by now, so an entry that the iterator refuses means the two
  // disagree.
  if (why) return std::string("an entry refused that the reader took: ") + why;
  // Only a cut file (its writer killed part way) ends without its end.
  if (!rec.cut && (n == 0 || e.kind != ENTRY_END)) return "a recording taken without its end";
  if (rec.cut && n > 0 && e.kind == ENTRY_END) return "a whole recording taken as cut";
  if (n > recording_bytes::MAX_ENTRIES) return "more entries than the bound";
  // The numbers never fall, so the last one seen is also the highest.
  if (seq > recording_bytes::MAX_CALLS) return "more calls than the bound";
  return "";
}

std::string config_bytes_check(const uint8_t* data, size_t size) {
  std::string text((const char*)data, size);
  std::vector<ConfigWarning> warnings;
  WindowSettings s = parse_config(text, WindowSettings(), &warnings);
  if (warnings.size() > (size_t)CONFIG_WARNINGS_MAX + 1) return "too many warnings";
  for (const ConfigWarning& w : warnings) {
    if (w.message.size() > 400) return "a warning too long: " + w.message.substr(0, 100);
    // Where char is signed, bytes from 0x80 up are negative and the first test catches them; where
    // it is unsigned, the second does.
    for (char c : w.message)
      if (c < 0x20 || c >= 0x7F) return "a warning with a raw byte";
  }
  if (s.scale < 0 || s.scale > WindowSettings::scale_max) return "a scale out of range";
  if (s.volume < 0 || s.volume > WindowSettings::volume_max) return "a volume out of range";
  if (s.last_name.size() > 10) return "a name longer than a name";
  std::vector<ConfigWarning> again;
  // Settings taken from any text must survive being written and read again, equal and without a
  // single warning.
  if (!(parse_config(format_config(s), WindowSettings(), &again) == s) || !again.empty())
    return "the settings written back do not read back the same";
  return "";
}
