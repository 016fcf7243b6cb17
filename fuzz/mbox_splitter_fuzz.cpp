// libFuzzer target: the mbox splitter must take any bytes without a fault, keep every message
// within its bound, and give the same messages whether the file comes whole or in pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/mbox_splitter.h"

namespace {

std::vector<std::string> split(const uint8_t *data, size_t size, size_t piece, size_t bound) {
  std::vector<std::string> messages;
  MboxSplitter splitter(
      [&](std::string_view message, bool cut) {
        if (message.size() > bound) abort();
        messages.emplace_back(message);
        messages.back() += cut ? "|cut" : "|whole";
        return true;
      },
      bound);
  const char *text = reinterpret_cast<const char *>(data);
  for (size_t at = 0; at < size; at += piece) splitter.feed(text + at, size - at < piece ? size - at : piece);
  splitter.finish();
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the piece size and a small bound; the rest is the mailbox.
  const size_t piece = 1 + data[0] % 11;
  const size_t bound = 16 + data[0] * 8;
  ++data;
  --size;
  if (split(data, size, piece, bound) != split(data, size, size + 1, bound)) abort();
  return 0;
}
