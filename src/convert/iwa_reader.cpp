// Apple iWork archives (Index/*.iwa of .pages, .numbers and .key bundles, which the ZIP row
// unpacks): their strings into the work folder as "<base name>.txt", one a line.
#include "convert/converted_text.h"
#include "convert/file_dispatch.h"
#include "convert/iwa_text.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

ReadResult read_iwa(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  InputFile in(item.path);
  if (!in.is_open()) return ReadResult::passed;
  // The text is never longer than what was unpacked, and that was taken from the budget.
  TextOutput output(work_output(job, complete_base_name(item.path) + QStringLiteral(".txt")), nullptr);
  if (!output.is_open()) return ReadResult::passed;
  const IwaSource source{
      [&](char *buffer, size_t size) { return job.stopping() ? 0 : in.read(buffer, size); },
      [&](int64_t bytes) { return !job.budget || job.budget->take(bytes); },
      [&](std::string_view text) { output.add(text); }};
  const IwaOutcome outcome = iwa_to_text(source);
  output.flush();
  if (outcome == IwaOutcome::cut) report_budget_cut(job, item.path);
  if (outcome == IwaOutcome::damaged && !job.stopping())
    job.say(QStringLiteral("Damaged iWork archive, read up to the damage: %1").arg(elide_path(item.path)));
  item.path = output.path();
  return ReadResult::converted;
}
