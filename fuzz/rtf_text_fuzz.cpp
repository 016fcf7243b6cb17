// libFuzzer target: the RTF reader on any bytes. It must not crash, hang or grow without
// bound; its text must be well-formed UTF-8; and reading the input in two pieces, split where
// the first byte says, must give the very text reading it whole gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/rtf_text.h"
#include "util/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::string whole = rtf_to_text(input);
  if (!is_well_formed_utf8(whole)) abort();
  // Each character needs at least one input byte and gives at most four bytes of text.
  if (whole.size() > 4 * size + 4) abort();

  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  RtfTextDecoder decoder;
  std::string pieces;
  decoder.feed(input.substr(0, split), pieces);
  decoder.feed(input.substr(split), pieces);
  decoder.finish(pieces);
  if (pieces != whole) abort();
  return 0;
}
