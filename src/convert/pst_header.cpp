/*
 * Checks the signature, then lets the version choose where the stated size stands: 4 bytes at 0xA8
 * for 14 and 15, 8 bytes at 0xB8 from 23 up.
 */
#include "convert/pst_header.h"

#include <cstring>

namespace {

constexpr size_t kVersionAt = 0x0A;
// The ROOT structure's end-of-file field, in each format.
constexpr size_t kAnsiSizeAt = 0xA8;
constexpr size_t kUnicodeSizeAt = 0xB8;

// Goes from the last byte down: 17 00 gives 0, then 0x17, which is 23.
uint64_t read_le(const uint8_t *p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

}  // namespace

bool looks_like_pst(const unsigned char *head, size_t length) {
  return length >= 4 && std::memcmp(head, "!BDN", 4) == 0;
}

std::optional<PstHeader> read_pst_header(std::span<const uint8_t> head) {
  // Requires 192 bytes (0xB8 + 8) for either format, so no read below leaves head.
  if (head.size() < kUnicodeSizeAt + 8 || !looks_like_pst(head.data(), head.size())) return std::nullopt;
  const uint64_t version = read_le(head.data() + kVersionAt, 2);
  PstHeader header;
  if (version == 14 || version == 15) {
    header.stated_size = read_le(head.data() + kAnsiSizeAt, 4);
  } else if (version >= 23) {
    header.unicode = true;
    header.stated_size = read_le(head.data() + kUnicodeSizeAt, 8);
  } else {
    return std::nullopt;
  }
  return header;
}
