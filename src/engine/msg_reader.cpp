#include "engine/msg_reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/address_filter.h"
#include "engine/address_matcher.h"
#include "engine/file_entry.h"
#include "util/text_convert.h"

namespace {

// String properties are small streams; anything outside this window is not a single address.
constexpr uint64_t kSmallestAddressStream = 11;
constexpr uint64_t kLargestAddressStream = 511;
constexpr size_t kAddressBuffer = 512;
// The first bytes of the streams this rule was made for are not part of the text.
constexpr size_t kAddressStart = 5;

const char kBodyStream[] = "__substg1.0_1000001F";
constexpr uint64_t kSmallestBody = 11;
constexpr uint64_t kLargestBody = 10485759;

// Tests one small stream as a whole address; 1 when the callback counted it.
int scan_address_stream(const compound::Storage &storage, const compound::Element &element,
                        email_callback callback, void *context) {
  std::unique_ptr<compound::Stream> stream = storage.open_stream(element.name.c_str());
  if (!stream) return 0;
  char buffer[kAddressBuffer] = {};
  const size_t size = static_cast<size_t>(element.size);
  stream->read(buffer, kAddressBuffer - 1);
  if (buffer[size - 1] != '\0') return 0;
  char *candidate = buffer + kAddressStart;
  for (char *p = candidate; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  if (is_illegal_email(candidate)) return 0;
  if (!callback) return 1;  // as the pattern scan counts without a callback
  return callback(candidate, context) ? 1 : 0;
}

}  // namespace

int scan_msg_storage(const compound::Storage &storage, email_callback callback, void *context) {
  int count = 0;
  for (const compound::Element &element : storage.elements()) {
    if (element.kind == compound::ElementKind::storage) {
      std::unique_ptr<compound::Storage> sub = storage.open_storage(element.name.c_str());
      if (sub) count += scan_msg_storage(*sub, callback, context);
    } else if (element.size >= kSmallestAddressStream && element.size <= kLargestAddressStream) {
      count += scan_address_stream(storage, element, callback, context);
    }
  }
  return count;
}

int scan_msg_body(const compound::Storage &storage, email_callback callback, void *context) {
  std::unique_ptr<compound::Stream> stream = storage.open_stream(kBodyStream);
  if (!stream) return 0;
  const uint64_t size = stream->size();
  if (size < kSmallestBody || size > kLargestBody) return 0;
  // Grown as bytes arrive, so a damaged document that states more than it holds costs only
  // what it holds. New units are zero, so the text always ends in a zero unit.
  std::vector<char16_t> text(2);
  size_t filled = 0;
  constexpr size_t kPiece = 64 * 1024;
  while (filled < size) {
    const size_t want = std::min<size_t>(kPiece, static_cast<size_t>(size) - filled);
    text.resize((filled + want) / 2 + 2);
    const size_t got = stream->read(reinterpret_cast<char *>(text.data()) + filled, want);
    filled += got;
    if (got < want) break;
  }
  if constexpr (std::endian::native == std::endian::big) {
    swap_utf16_bytes(text.data());  // the stream is little-endian
  }
  int count = 0;
  if (char *utf8 = utf16_to_utf8(text.data())) {
    count = extract_emails_from_text(utf8, 0, callback, context);
    std::free(utf8);
  }
  return count;
}

int extract_emails_from_msg(const char *path, email_callback callback, void *context) {
  if (!path) return 0;
  std::unique_ptr<compound::Storage> root = compound::Storage::open_root(path);
  if (!root) return 0;
  return scan_msg_storage(*root, callback, context) + scan_msg_body(*root, callback, context);
}
