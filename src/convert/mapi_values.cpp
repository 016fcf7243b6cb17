/*
 * Decodes little-endian property bytes into lists, addresses, sizes and UTF-8 text; a list,
 * address or size that does not fit its bytes comes back empty. The functions keep no state
 * between calls, so they can be used in any order. A one-off address takes the longest path: its
 * header gives the string width, take_string cuts out the strings in turn, and wide ones go
 * through utf16le_to_utf8 to append_utf8.
 */
#include "convert/mapi_values.h"

#include <cstring>

namespace {

uint32_t read_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t read_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Expects a code point up to 0x10FFFF that is no surrogate, which utf16le_to_utf8 sees to. For
// example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string &out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | code >> 18);
    out += char(0x80 | (code >> 12 & 0x3F));
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The provider that marks an entry identifier as a one-off address.
constexpr uint8_t kOneOffProvider[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                         0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
constexpr size_t kOneOffHeader = 4 + 16 + 2 + 2;  // flags, provider, version, its own flags
constexpr uint16_t kOneOffUnicode = 0x8000;

// One NUL-ended string from at, in UTF-16LE or 8 bits; false when no terminator comes before end.
bool take_string(const uint8_t *&at, const uint8_t *end, bool wide, std::string &out) {
  if (wide) {
    // Steps by whole units, so the zero high byte of an ASCII letter does not end the string, and
    // a lone last byte is no terminator.
    const uint8_t *p = at;
    while (p + 1 < end && (p[0] | p[1]) != 0) p += 2;
    if (p + 1 >= end) return false;
    out = utf16le_to_utf8({at, size_t(p - at)});
    at = p + 2;
  } else {
    const auto *nul = static_cast<const uint8_t *>(std::memchr(at, 0, size_t(end - at)));
    if (!nul) return false;
    out.assign(reinterpret_cast<const char *>(at), size_t(nul - at));
    at = nul + 1;
  }
  return true;
}

constexpr uint32_t kLzfuCompressed = 0x75465A4C;  // "LZFu"
constexpr uint32_t kLzfuStored = 0x414C454D;      // "MELA"
constexpr size_t kLzfuHeader = 16;
// A control byte and eight references of two bytes each unpack to at most 8 * 17 bytes.
constexpr uint64_t kLzfuLargestGrowth = 8;

}  // namespace

std::vector<std::span<const uint8_t>> split_multi_value(std::span<const uint8_t> data) {
  std::vector<std::span<const uint8_t>> values;
  if (data.size() < 4) return values;
  const uint64_t count = read_u32(data.data());
  // Checked before the count sizes the table or the reserve: 12 bytes have room for (12 - 4) / 4 =
  // 2 offsets.
  if (count == 0 || count > (data.size() - 4) / 4) return values;
  const size_t table_end = size_t(4 + 4 * count);
  values.reserve(size_t(count));
  for (size_t i = 0; i < count; ++i) {
    const size_t start = read_u32(data.data() + 4 + 4 * i);
    // A value ends where the next one starts, the last at the end of the data: offsets 12 and 15
    // in 20 bytes give values of 3 and 5 bytes.
    const size_t end = i + 1 < count ? read_u32(data.data() + 8 + 4 * i) : data.size();
    // One bad offset discards the values already collected; equal offsets are allowed and give an
    // empty value. The spans point into data, which must outlive them.
    if (start < table_end || start > end || end > data.size()) return {};
    values.push_back(data.subspan(start, end - start));
  }
  return values;
}

std::optional<OneOffAddress> parse_one_off_entry_id(std::span<const uint8_t> data) {
  if (data.size() < kOneOffHeader || read_u32(data.data()) != 0 ||
      std::memcmp(data.data() + 4, kOneOffProvider, sizeof kOneOffProvider) != 0)
    return std::nullopt;
  const bool wide = (read_u16(data.data() + 22) & kOneOffUnicode) != 0;
  const uint8_t *at = data.data() + kOneOffHeader;
  const uint8_t *end = data.data() + data.size();
  OneOffAddress one;
  // The order matters, because take_string moves at past the terminator it found.
  if (!take_string(at, end, wide, one.name) || !take_string(at, end, wide, one.type) ||
      !take_string(at, end, wide, one.address))
    return std::nullopt;
  return one;
}

std::optional<uint32_t> compressed_rtf_size(std::span<const uint8_t> header, size_t value_size) {
  if (header.size() < kLzfuHeader || value_size < kLzfuHeader) return std::nullopt;
  const uint32_t compressed = read_u32(header.data());  // counts the bytes after this field
  const uint32_t raw = read_u32(header.data() + 4);
  const uint32_t kind = read_u32(header.data() + 8);
  // A value of 100 bytes may state at most 96 here, of which 12 are the rest of the header and 84
  // are payload.
  if (compressed < kLzfuHeader - 4 || compressed > value_size - 4) return std::nullopt;
  const uint64_t payload = compressed - (kLzfuHeader - 4);
  if (kind == kLzfuStored) {
    if (raw > payload) return std::nullopt;
  } else if (kind == kLzfuCompressed) {
    // The product is taken in 64 bits so that a large payload cannot wrap: 84 bytes allow up to
    // 672 unpacked.
    if (raw > payload * kLzfuLargestGrowth) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return raw;
}

std::string utf16le_to_utf8(std::span<const uint8_t> data) {
  std::string out;
  out.reserve(data.size() / 2 + data.size() / 8);
  const size_t units = data.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = read_u16(data.data() + 2 * i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const uint32_t low = read_u16(data.data() + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate without its low one
        // falls through, and the unit after it is read on its own.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  return out;
}
