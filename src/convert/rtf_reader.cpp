// RTF, and a .doc whose body is RTF (Word binaries go on to the document text row): the text
// into the work folder as "<base name>.txt", read in blocks so a large file never sits in
// memory whole.
#include <unistd.h>

#include <string>

#include "convert/converted_text.h"
#include "convert/file_dispatch.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "convert/rtf_text.h"
#include "util/qt_files.h"

namespace {

constexpr size_t kBlock = size_t{1} << 16;

}  // namespace

ReadResult read_rtf(Item &item, JobContext &job) {
  if (job.work_folder.isEmpty()) return ReadResult::passed;
  const int in = open_regular_file(item.path);
  if (in < 0) return ReadResult::passed;
  std::string block(kBlock, '\0');
  size_t got = read_some(in, block.data(), block.size());
  if (!looks_like_rtf(reinterpret_cast<const unsigned char *>(block.data()), got)) {
    close(in);
    return ReadResult::passed;
  }
  TextOutput output(work_output(job, complete_base_name(item.path) + QStringLiteral(".txt")), job.budget);
  if (!output.is_open()) {
    close(in);
    return ReadResult::passed;
  }
  RtfTextDecoder decoder;
  std::string text;
  while (got > 0 && !job.stopping()) {
    decoder.feed(std::string_view(block.data(), got), text);
    if (text.size() >= kBlock) {
      if (!output.write(text)) break;
      text.clear();
    }
    got = read_some(in, block.data(), block.size());
  }
  close(in);
  decoder.finish(text);
  output.write(text);
  if (output.budget_ran_out()) report_budget_cut(job, item.path);
  if (decoder.nesting_cut())
    job.say(QStringLiteral("RTF groups nested deeper than %1 levels were skipped: %2")
                .arg(RtfTextDecoder::kMaxNesting)
                .arg(elide_path(item.path)));
  item.path = output.path();
  return ReadResult::converted;
}
