// libFuzzer target: compressed RTF bodies on any bytes. The output never exceeds the bound
// asked for nor the size the header states, and decoding the same bytes twice gives the same RTF.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/compressed_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kMost = 1 << 16;
  const std::span<const unsigned char> bytes(data, size);
  const auto rtf = decompress_rtf(bytes, kMost);
  if (!rtf) return 0;
  const uint32_t stated = size >= 8 ? uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                                          uint32_t(data[7]) << 24
                                    : 0;
  if (rtf->rtf.size() > kMost || rtf->rtf.size() > stated) abort();
  const auto again = decompress_rtf(bytes, kMost);
  if (!again || again->rtf != rtf->rtf) abort();
  return 0;
}
