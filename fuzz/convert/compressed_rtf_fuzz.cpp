// Compressed RTF bodies on any bytes. The output never exceeds the bound
// asked for nor the size the header states, and decoding the same bytes twice gives the same RTF.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/compressed_rtf.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(compressed_rtf_fuzz) {
  constexpr size_t kMost = 1 << 16;
  const std::span<const unsigned char> bytes(data, size);
  const auto rtf = decompress_rtf(bytes, kMost);
  if (!rtf) return 0;
  const uint32_t stated = size >= 8 ? uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                                          uint32_t(data[7]) << 24
                                    : 0;
  if (rtf->rtf.size() > kMost || rtf->rtf.size() > stated) fuzz_support::fail("decoding broke its bounds or differed the second time");
  const auto again = decompress_rtf(bytes, kMost);
  if (!again || again->rtf != rtf->rtf) fuzz_support::fail("decoding broke its bounds or differed the second time");
  return 0;
}
