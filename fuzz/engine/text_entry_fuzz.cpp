// The file entry on any bytes in a file: text goes through the stream reader, which must hand
// over what the text entry finds in the same bytes in memory, NULs and all; UTF-16 (by its mark)
// is converted first. (Both against the reference loop: address_engine_fuzz.)
#include <string>
#include <vector>

#include "engine/address_matcher.h"
#include "engine/file_entry.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

namespace {

int collect(const char *address, void *context) {
  fuzz_support::check_address(address, nullptr);
  static_cast<std::vector<std::string> *>(context)->emplace_back(address);
  return 1;
}

bool has_utf16_mark(const uint8_t *data, size_t size) {
  return size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

}  // namespace

CORVANE_FUZZ_TARGET(text_entry_fuzz) {
  const std::string path = fuzz_support::scratch_file("input.txt", data, size);
  if (path.empty()) return 0;
  std::vector<std::string> found, expected;
  const int count = extract_emails_from_file(path.c_str(), collect, &found, nullptr, nullptr);
  if (count != static_cast<int>(found.size())) fuzz_support::fail("count differs from the addresses handed over");
  if (!has_utf16_mark(data, size) && size > 0) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    extract_emails_from_text(text.data(), static_cast<int64_t>(size), collect, &expected);
    if (found != expected) fuzz_support::fail("file and text entries differ");
  }
  return 0;
}
