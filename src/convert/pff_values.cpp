/*
 * Reads property values through the calls that pff() gives, keeping each request within a bound.
 * entry_bytes is the base: entry_text and the small case of feed_entry take whole values from it,
 * while feed_entry reads larger ones itself in pieces of up to 1 MiB. The calls that fetch
 * something succeed with 1, a seek to the start with 0, and a buffer read answers with its byte
 * count.
 */
#include "convert/pff_values.h"

#include <cstdio>
#include <span>
#include <vector>

#include "convert/mapi_values.h"
#include "convert/text_feed.h"

namespace {

constexpr size_t kPiece = size_t{1} << 20;

// Some files keep Unicode text under the 8-bit type; such text has a NUL after its first letter.
bool wide_in_disguise(const std::string &bytes) { return bytes.size() >= 4 && bytes[1] == '\0' && bytes[3] == '\0'; }

// Drops a stored terminator and whatever follows it. It must run after decoding, since in UTF-16
// bytes each ASCII letter carries a NUL of its own.
std::string trimmed_at_nul(std::string text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::span<const uint8_t> as_bytes(const std::string &text) {
  return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

}  // namespace

// Closing comes first because file_free ends the handle's life; it takes the address of this local
// copy.
void PffFileClose::operator()(libpff_file_t *file) const {
  pff().file_close(file, nullptr);
  pff().file_free(&file, nullptr);
}

// An empty value gives an empty string and a failure gives nullopt. A value over limit is cut
// there, possibly in mid-character.
std::optional<std::string> entry_bytes(libpff_record_entry_t *entry, size_t limit) {
  size_t size = 0;
  if (pff().record_entry_get_data_size(entry, &size, nullptr) != 1) return std::nullopt;
  if (size == 0) return std::string();
  if (size <= limit) {
    std::string bytes(size, '\0');
    if (pff().record_entry_get_data(entry, reinterpret_cast<uint8_t *>(bytes.data()), size, nullptr) != 1)
      return std::nullopt;
    return bytes;
  }
  if (pff().record_entry_seek_offset(entry, 0, SEEK_SET, nullptr) != 0) return std::nullopt;
  std::string bytes(limit, '\0');
  const ssize_t got = pff().record_entry_read_buffer(entry, reinterpret_cast<uint8_t *>(bytes.data()), limit, nullptr);
  if (got < 0) return std::nullopt;
  bytes.resize(size_t(got));
  return bytes;
}

std::string entry_text(libpff_record_entry_t *entry, uint32_t value_type, size_t limit) {
  size_t size = 0;
  // A value over limit is refused whole, where entry_bytes alone would cut it and could leave half
  // an address.
  if (pff().record_entry_get_data_size(entry, &size, nullptr) != 1 || size > limit) return {};
  const std::optional<std::string> bytes = entry_bytes(entry, limit);
  if (!bytes) return {};
  if (value_type == kValueUnicode || (value_type == kValueString8 && wide_in_disguise(*bytes)))
    return trimmed_at_nul(utf16le_to_utf8(as_bytes(*bytes)));
  return trimmed_at_nul(*bytes);
}

bool feed_entry(libpff_record_entry_t *entry, uint32_t value_type, TextFeed &feed, const std::atomic<int> *stop) {
  size_t size = 0;
  if (pff().record_entry_get_data_size(entry, &size, nullptr) != 1) return false;
  if (size == 0) return true;
  bool wide = value_type == kValueUnicode;
  if (size <= kPiece) {
    const std::optional<std::string> bytes = entry_bytes(entry, kPiece);
    if (!bytes) return false;
    if (value_type == kValueString8 && wide_in_disguise(*bytes)) wide = true;
    if (wide)
      feed.add_utf16le(as_bytes(*bytes));
    else
      feed.add(*bytes);
    feed.end_field();
    return true;
  }
  if (pff().record_entry_seek_offset(entry, 0, SEEK_SET, nullptr) != 0) return false;
  std::vector<uint8_t> piece(kPiece);
  bool first = true;
  for (size_t done = 0; done < size;) {
    // A stop still returns true below, so it is not mistaken for damage.
    if (stop && stop->load(std::memory_order_relaxed)) break;
    const ssize_t got = pff().record_entry_read_buffer(entry, piece.data(), std::min(kPiece, size - done), nullptr);
    // Zero bytes before size is reached counts as a failure; otherwise the loop would never end.
    if (got <= 0) {
      feed.end_field();
      return false;
    }
    const std::span<const uint8_t> bytes(piece.data(), size_t(got));
    // Only the first piece is judged, and the answer holds for the rest: 'j' 0 'o' 0 makes the
    // whole value UTF-16.
    if (first && value_type == kValueString8 && got >= 4 && piece[1] == 0 && piece[3] == 0) wide = true;
    first = false;
    if (wide)
      feed.add_utf16le(bytes);
    else
      feed.add({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    done += size_t(got);
  }
  feed.end_field();
  return true;
}

std::optional<uint32_t> entry_integer(libpff_record_entry_t *entry) {
  uint32_t value = 0;
  if (pff().record_entry_get_data_as_32bit_integer(entry, &value, nullptr) != 1) return std::nullopt;
  return value;
}

// The match-any flag makes the value type 0 irrelevant. A failed lookup gives null just as an
// absent property does.
libpff_record_entry_t *find_entry(libpff_record_set_t *set, uint32_t property) {
  libpff_record_entry_t *entry = nullptr;
  if (pff().record_set_get_entry_by_type(set, property, 0, &entry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE,
                                          nullptr) != 1)
    return nullptr;
  return entry;
}
