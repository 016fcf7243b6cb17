// libFuzzer target: the MIME walker must take any bytes without a fault, and must hand its sink
// the very same parts and bytes whether the message comes whole or in pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/mime_walker.h"

namespace {

class Record : public MimePartSink {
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

std::vector<std::string> walk(const uint8_t *data, size_t size, size_t piece, int nesting) {
  Record record;
  MimeWalker walker(record, nesting);
  const char *text = reinterpret_cast<const char *>(data);
  for (size_t at = 0; at < size; at += piece) walker.feed(text + at, size - at < piece ? size - at : piece);
  walker.finish();
  return record.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the piece size and the nesting bound; the rest is the message.
  const size_t piece = 1 + data[0] % 13;
  const int nesting = 1 + data[0] % 5;
  ++data;
  --size;
  const std::vector<std::string> whole = walk(data, size, size + 1, nesting);
  if (walk(data, size, piece, nesting) != whole) abort();
  mime_parameter(std::string(reinterpret_cast<const char *>(data), size), "filename");
  return 0;
}
