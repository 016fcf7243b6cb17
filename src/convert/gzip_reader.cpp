// gzip: decompressed into the work folder under the base name, then dispatched on.
#include "convert/builtin_converters.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

ReadResult read_gzip(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  const QString out = work_output(job, complete_base_name(item.path));
  const int converted = gunzip_file(item.path.toUtf8().constData(), out.toUtf8().constData(), job_bounds(job));
  report_budget_cut(job, item.path);
  if (converted != 1) return ReadResult::passed;
  item.path = out;
  return ReadResult::converted;
}
