/*
 * Decodes a compressed RTF body held in memory. The header's sizes are first clamped to the bytes
 * at hand and to the caller's limit; then a stored body is copied, or a compressed one is expanded
 * through a ring dictionary. Output bytes, literal or copied, also go into that dictionary, so
 * later references can repeat them. Short data or a reached limit clears complete, and a wrong
 * checksum clears checksum_matches without stopping the decoding.
 */
#include "convert/compressed_rtf.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr size_t kDictionarySize = 4096;
// Every compressed body starts from a dictionary that already holds this text.
constexpr char kPreamble[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPreambleSize = sizeof kPreamble - 1;
static_assert(kPreambleSize == 207);

uint32_t le32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Eight shift steps, one per bit of the index, so that the checksum loop can take a whole byte
    // at a time.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

}  // namespace

uint32_t compressed_rtf_checksum(std::span<const unsigned char> data) {
  uint32_t crc = 0;
  for (unsigned char byte : data) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::optional<DecompressedRtf> decompress_rtf(std::span<const unsigned char> stream, size_t most) {
  if (stream.size() < kHeaderSize) return std::nullopt;
  const uint32_t compressed_size = le32(stream.data());  // counts from after this field
  const uint32_t raw_size = le32(stream.data() + 4);
  const uint32_t kind = le32(stream.data() + 8);
  const uint32_t checksum = le32(stream.data() + 12);
  if (kind != kCompressed && kind != kUncompressed) return std::nullopt;

  DecompressedRtf out;
  // The data is what the header states, or what the stream holds when that is less.
  const size_t stated_end = compressed_size >= kHeaderSize - 4 ? size_t(compressed_size) + 4 : kHeaderSize;
  // Both ends are at least kHeaderSize, so the subtraction cannot wrap. A stated size of 112 ends
  // at 116 and leaves 100 data bytes.
  const std::span<const unsigned char> data = stream.subspan(kHeaderSize, std::min(stream.size(), stated_end) - kHeaderSize);
  const size_t limit = std::min<size_t>(raw_size, most);
  if (stated_end > stream.size() || raw_size > most) out.complete = false;

  if (kind == kUncompressed) {
    const size_t take = std::min(limit, data.size());
    out.rtf.assign(reinterpret_cast<const char *>(data.data()), take);
    if (take < raw_size) out.complete = false;
    return out;
  }

  out.checksum_matches = compressed_rtf_checksum(data) == checksum;
  unsigned char dictionary[kDictionarySize];
  std::memcpy(dictionary, kPreamble, kPreambleSize);
  // A reference may point at a part not written yet; it then yields zeros, not stray stack bytes.
  std::memset(dictionary + kPreambleSize, 0, kDictionarySize - kPreambleSize);
  size_t write = kPreambleSize;
  // Bounded by the input as well, since the header may state a raw size of up to 4 GiB.
  out.rtf.reserve(std::min<size_t>(limit, data.size() * 4));
  size_t at = 0;
  bool ended = false;
  while (!ended && at < data.size() && out.rtf.size() < limit) {
    // One flag byte governs up to eight items, lowest bit first: 0x04 means two literals, a
    // reference, then five literals.
    const unsigned flags = data[at++];
    for (int bit = 0; bit < 8 && out.rtf.size() < limit; ++bit) {
      if (at >= data.size()) break;
      if (!(flags & (1u << bit))) {  // a literal byte
        const unsigned char c = data[at++];
        out.rtf.push_back(static_cast<char>(c));
        dictionary[write] = c;
        write = (write + 1) % kDictionarySize;
        continue;
      }
      if (at + 2 > data.size()) {  // a reference cut in half
        at = data.size();
        break;
      }
      const unsigned reference = unsigned(data[at]) << 8 | data[at + 1];
      at += 2;
      // Twelve bits of offset, four of length less 2: bytes 00 13 give offset 1 and length 5,
      // which in the fresh dictionary is "\rtf1".
      size_t offset = reference >> 4;
      const size_t length = (reference & 0xF) + 2;
      if (offset == write) {  // the end mark: a reference to where the next byte would go
        ended = true;
        break;
      }
      // Byte by byte: a reference may overlap the bytes it is writing.
      for (size_t i = 0; i < length && out.rtf.size() < limit; ++i) {
        // With offset one behind write, each step reads the byte just stored, so a single byte is
        // repeated length times.
        const unsigned char c = dictionary[offset];
        out.rtf.push_back(static_cast<char>(c));
        dictionary[write] = c;
        write = (write + 1) % kDictionarySize;
        offset = (offset + 1) % kDictionarySize;
      }
    }
  }
  // Reaching the raw size is enough: the loop stops there without asking for an end mark.
  if (out.rtf.size() < raw_size) out.complete = false;
  return out;
}
