// RTF, and a .doc whose body is RTF (Word binaries go on to the document text row): the text
// into the work folder as "<base name>.txt", read in blocks so a large file never sits in
// memory whole.
#include <string>

#include "convert/converted_text.h"
#include "convert/file_dispatch.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "convert/rtf_text.h"
#include "util/qt_files.h"

ReadResult read_rtf(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  InputFile in(item.path);
  std::string block(size_t{1} << 16, '\0');
  size_t got = in.read(block.data(), block.size());
  if (!looks_like_rtf(reinterpret_cast<const unsigned char *>(block.data()), got)) return ReadResult::passed;
  TextOutput output(work_output(job, complete_base_name(item.path) + QStringLiteral(".txt")), job.budget);
  if (!output.is_open()) return ReadResult::passed;
  RtfTextDecoder decoder;
  std::string text;
  for (; got > 0 && !job.stopping(); got = in.read(block.data(), block.size())) {
    decoder.feed(std::string_view(block.data(), got), text);
    if (!output.add(text)) break;
    text.clear();
  }
  decoder.finish(text);
  output.add(text);
  output.flush();
  if (output.budget_ran_out()) report_budget_cut(job, item.path);
  if (decoder.nesting_cut())
    job.say(QStringLiteral("RTF groups nested deeper than %1 levels were skipped: %2")
                .arg(RtfTextDecoder::kMaxNesting)
                .arg(elide_path(item.path)));
  item.path = output.path();
  return ReadResult::converted;
}
