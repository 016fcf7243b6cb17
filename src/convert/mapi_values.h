#pragma once
// Pieces of the property values an Outlook data file holds, decoded from their bytes: no
// library call, so every rule here can be tried on hand-made bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The values of a multi-valued binary or string property as a property table stores them: a
// 32-bit count, that many 32-bit offsets, then the values one after another. Empty when the
// count or an offset does not fit the data.
std::vector<std::span<const uint8_t>> split_multi_value(std::span<const uint8_t> data);

// An address written into an entry identifier itself ("one-off"), as distribution lists keep
// members who are not contacts and as senders outside the address book are kept. UTF-8.
struct OneOffAddress {
  std::string name;
  std::string type;  // "SMTP", "EX", "FAX", ...
  std::string address;
};
// Nothing when data is not a one-off entry identifier or its three strings do not all end
// inside it.
std::optional<OneOffAddress> parse_one_off_entry_id(std::span<const uint8_t> data);

// The size compressed RTF says it unpacks to, from its 16-byte header and the size of the whole
// value; nothing when that is not compressed (or stored) RTF or states a size its bytes cannot
// produce. Asked before the library is let to make room for the unpacked text.
std::optional<uint32_t> compressed_rtf_size(std::span<const uint8_t> header, size_t value_size);

// UTF-16LE bytes as UTF-8 (an unpaired surrogate becomes U+FFFD; an odd last byte is dropped).
std::string utf16le_to_utf8(std::span<const uint8_t> data);
