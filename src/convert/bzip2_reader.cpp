// bzip2: decompressed into the work folder under the base name (".tar" added for tbz/tbz2).
#include "convert/helper_tools.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

ReadResult read_bzip2(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  const QString kind = item_kind(item);
  QString out = work_output(job, complete_base_name(item.path));
  if (kind == QLatin1String("tbz") || kind == QLatin1String("tbz2")) out += QStringLiteral(".tar");
  const bool converted = bunzip2_file(item.path, out, job_bounds(job));
  report_budget_cut(job, item.path);
  if (!converted) return ReadResult::passed;
  item.path = out;
  return ReadResult::converted;
}
