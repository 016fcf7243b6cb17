#pragma once
// The compressed RTF body of Outlook messages: a 16-byte header, then either LZ77 data over a
// 4,096-byte dictionary that starts out holding a fixed RTF preamble ("LZFu"), or the RTF as it
// is ("MELA").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct DecompressedRtf {
  std::string rtf;
  // False when the data ended before its end mark or the stated size, or output was cut at most.
  bool complete = true;
  // The header's checksum over the compressed data; always true for uncompressed bodies.
  bool checksum_matches = true;
};

// The RTF of a body stream, at most `most` bytes of it; nothing when the header is not one of
// the two kinds. Damaged data gives what was decoded before the damage.
std::optional<DecompressedRtf> decompress_rtf(std::span<const unsigned char> stream, size_t most);

// The checksum the header states: CRC-32 (reflected, polynomial 0xEDB88320) started at 0 and not inverted.
uint32_t compressed_rtf_checksum(std::span<const unsigned char> data);
