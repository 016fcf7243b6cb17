// Apple iWork archives (Index/*.iwa of .pages, .numbers and .key bundles, which the ZIP row
// unpacks): their strings into the work folder as "<base name>.txt", one a line.
#include <unistd.h>

#include <string>

#include "convert/converted_text.h"
#include "convert/file_dispatch.h"
#include "convert/iwa_text.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

namespace {

constexpr size_t kBlock = size_t{1} << 16;

}  // namespace

ReadResult read_iwa(Item &item, JobContext &job) {
  if (job.work_folder.isEmpty()) return ReadResult::passed;
  const int in = open_regular_file(item.path);
  if (in < 0) return ReadResult::passed;
  // The text is never longer than what was unpacked, and that was taken from the budget.
  TextOutput output(work_output(job, complete_base_name(item.path) + QStringLiteral(".txt")), nullptr);
  if (!output.is_open()) {
    close(in);
    return ReadResult::passed;
  }
  std::string text;
  const IwaSource source{
      [&](char *buffer, size_t size) { return job.stopping() ? 0 : read_some(in, buffer, size); },
      [&](int64_t bytes) { return !job.budget || job.budget->take(bytes); },
      [&](std::string_view piece) {
        text += piece;
        if (text.size() >= kBlock) {
          output.write(text);
          text.clear();
        }
      }};
  const IwaOutcome outcome = iwa_to_text(source);
  close(in);
  output.write(text);
  if (outcome == IwaOutcome::cut) report_budget_cut(job, item.path);
  if (outcome == IwaOutcome::damaged && !job.stopping())
    job.say(QStringLiteral("Damaged iWork archive, read up to the damage: %1").arg(elide_path(item.path)));
  item.path = output.path();
  return ReadResult::converted;
}
