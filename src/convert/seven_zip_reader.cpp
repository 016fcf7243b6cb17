// 7-Zip: every member's content, one after another, into the work folder under the base name.
#include "convert/helper_tools.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

ReadResult read_7z(Item &item, JobContext &job) {
  if (job.work_folder.isEmpty()) return ReadResult::passed;
  const QString out = work_output(job, complete_base_name(item.path));
  const bool converted = un7z_file(item.path, out, job_bounds(job));
  report_budget_cut(job, item.path);
  if (!converted) return ReadResult::passed;
  item.path = out;
  return ReadResult::converted;
}
