// libFuzzer target: the iWork archive reader on any bytes, read in small uneven pieces. It
// must not crash, hang or take more than its bounds; every string it gives must be
// well-formed UTF-8 ended by a line break, and it must unpack no more than the budget allows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/iwa_text.h"
#include "util/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t at = 0;
  int64_t budget = int64_t{4} << 20;
  IwaSource source{
      [&](char *buffer, size_t wanted) {
        const size_t n = std::min({wanted, size - at, size_t{1} + at % 97});
        std::copy(data + at, data + at + n, buffer);
        at += n;
        return n;
      },
      [&](int64_t bytes) {
        if (bytes < 0 || bytes > budget) return false;
        budget -= bytes;
        return true;
      },
      [&](std::string_view text) {
        if (text.empty() || text.back() != '\n' || !is_well_formed_utf8(text)) abort();
      }};
  iwa_to_text(source);
  if (budget < 0) abort();
  return 0;
}
