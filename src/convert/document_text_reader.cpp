// PDF and old Office documents: their text into the work folder as "<base name>.txt".
#include <QFileInfo>

#include "convert/file_dispatch.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "util/qt_files.h"

ReadResult read_document_text(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  const QString out = work_output(job, complete_base_name(item.path) + QStringLiteral(".txt"));
  const TextConversion text = document_text(item.path, out, item_kind(item), job.stop);
  if (!text.ran) return ReadResult::passed;
  if (!text.cut_reason.isEmpty())
    job.say(QStringLiteral("Text cut short (%1): %2").arg(text.cut_reason, elide_path(item.logical_path)));
  // A damaged or protected document gives no text file: nothing to read, and nothing to look for.
  if (!QFileInfo::exists(out)) return ReadResult::done;
  item.path = out;
  return ReadResult::converted;
}
