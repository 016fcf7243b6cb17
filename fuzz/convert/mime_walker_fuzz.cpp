// The MIME walker on any bytes: it must hand its sink the very same parts and bytes whether the
// message comes whole or in pieces, and read any file-name parameter without a fault.
#include <string>
#include <vector>

#include "convert/mime_walker.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

namespace {

class RecordedParts : public MimePartSink {
 public:
  std::vector<std::string> events;
  bool begin_part(const MimePart &part) override {
    events.push_back("part " + part.type + " " + part.transfer_encoding + " " + part.file_name + " " +
                     std::to_string(part.index));
    events.emplace_back();
    // Some parts are refused, so skipping is exercised too.
    return part.index % 3 != 0;
  }
  void part_data(const char *data, size_t size) override { events.back().append(data, size); }
  void end_part() override { events.push_back("end"); }
};

std::vector<std::string> walk(const char *text, size_t size, size_t piece, int nesting) {
  RecordedParts parts;
  MimeWalker walker(parts, nesting);
  for (size_t at = 0; at < size; at += piece) walker.feed(text + at, size - at < piece ? size - at : piece);
  walker.finish();
  return parts.events;
}

}  // namespace

CORVANE_FUZZ_TARGET(mime_walker_fuzz) {
  if (size < 1) return 0;
  // The first byte chooses the piece size and the nesting bound; the rest is the message.
  const size_t piece = 1 + data[0] % 13;
  const int nesting = 1 + data[0] % 5;
  const char *text = reinterpret_cast<const char *>(data + 1);
  if (walk(text, size - 1, piece, nesting) != walk(text, size - 1, size, nesting))
    fuzz_support::fail("the parts depend on how the message was cut");
  mime_parameter(std::string(text, size - 1), "filename");
  return 0;
}
