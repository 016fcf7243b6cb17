// The mbox splitter on any bytes: every message stays within its bound, and the messages are the
// same whether the file comes whole or in pieces.
#include <string>
#include <vector>

#include "convert/mbox_splitter.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> split(const char *text, size_t size, size_t piece, size_t bound) {
  std::vector<std::string> messages;
  MboxSplitter splitter(
      [&](std::string_view message, bool cut) {
        if (message.size() > bound) fuzz_support::fail("a message longer than its bound");
        messages.emplace_back(message);
        messages.back() += cut ? "|cut" : "|whole";
        return true;
      },
      bound);
  for (size_t at = 0; at < size; at += piece) splitter.feed(text + at, size - at < piece ? size - at : piece);
  splitter.finish();
  return messages;
}

}  // namespace

CORVANE_FUZZ_TARGET(mbox_splitter_fuzz) {
  if (size < 1) return 0;
  // The first byte chooses the piece size and a small bound; the rest is the mailbox.
  const size_t piece = 1 + data[0] % 11;
  const size_t bound = 16 + data[0] * 8;
  const char *text = reinterpret_cast<const char *>(data + 1);
  if (split(text, size - 1, piece, bound) != split(text, size - 1, size, bound))
    fuzz_support::fail("the messages depend on how the mailbox was cut");
  return 0;
}
