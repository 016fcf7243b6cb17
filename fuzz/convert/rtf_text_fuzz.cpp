// The RTF reader on any bytes: no crash, no hang, no growth without bound; its text is
// well-formed UTF-8, and reading the input in two pieces, split where the first byte says,
// gives the very text reading it whole gives.
#include <string>
#include <string_view>

#include "convert/rtf_text.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"
#include "util/text_convert.h"

CORVANE_FUZZ_TARGET(rtf_text_fuzz) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::string whole = rtf_to_text(input);
  if (!is_well_formed_utf8(whole)) fuzz_support::fail("text that is not UTF-8");
  // Each character needs at least one input byte and gives at most four bytes of text.
  if (whole.size() > 4 * size + 4) fuzz_support::fail("more text than the input can hold");

  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  RtfTextDecoder decoder;
  std::string pieces;
  decoder.feed(input.substr(0, split), pieces);
  decoder.feed(input.substr(split), pieces);
  decoder.finish(pieces);
  if (pieces != whole) fuzz_support::fail("reading in two pieces gave other text");
  return 0;
}
