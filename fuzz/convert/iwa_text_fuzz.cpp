// The iWork archive reader on any bytes, read in small uneven pieces: no crash, no hang, no
// more unpacked than the budget allows; every string it gives is well-formed UTF-8 ended by a
// line break.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "convert/iwa_text.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"
#include "util/text_convert.h"

CORVANE_FUZZ_TARGET(iwa_text_fuzz) {
  size_t at = 0;
  int64_t budget = int64_t{4} << 20;
  const IwaSource source{
      [&](char *buffer, size_t wanted) {
        const size_t n = std::min({wanted, size - at, size_t{1} + at % 97});
        std::copy(data + at, data + at + n, buffer);
        at += n;
        return n;
      },
      [&](int64_t bytes) {
        if (bytes < 0) fuzz_support::fail("a negative take from the budget");
        if (bytes > budget) return false;
        budget -= bytes;
        return true;
      },
      [&](std::string_view text) {
        if (text.empty() || text.back() != '\n' || !is_well_formed_utf8(text))
          fuzz_support::fail("a string that is not a UTF-8 line");
      }};
  iwa_to_text(source);
  return 0;
}
