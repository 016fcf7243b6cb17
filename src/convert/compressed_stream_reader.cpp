// xz, lzma, lzip, zstd and lz4 streams: decompressed into the work folder under the base name
// (".tar" added for the short forms such as txz), then dispatched on, as gzip is.
#include <QFile>
#include <QStringList>

#include <unistd.h>

#include "convert/archive_reader.h"
#include "convert/content_signatures.h"
#include "convert/reader_support.h"
#include "convert/readers.h"
#include "platform/process_runner.h"
#include "util/qt_files.h"

namespace {

bool starts_like_a_compressed_stream(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(16);
  const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData());
  const auto length = static_cast<size_t>(head.size());
  return looks_like_compressed_stream(bytes, length);
}

}  // namespace

ReadResult read_compressed_stream(Item &item, JobContext &job) {
  if (job.usable_work_folder().isEmpty()) return ReadResult::passed;
  // Opened before the output is made: a source in the work folder may share the output's name.
  ArchiveReader reader = open_archive(item.path, ArchiveKind::compressed_stream);
  if (!reader) {
    // A stream cut so short that nothing of it decompresses is left to the later rows, but
    // not without a word.
    if (starts_like_a_compressed_stream(item.path)) report_read_in_part(job, item);
    return ReadResult::passed;
  }
  QString name = complete_base_name(item.path);
  static const QStringList tar_short_forms{QStringLiteral("txz"), QStringLiteral("tlz"), QStringLiteral("tzst")};
  if (tar_short_forms.contains(item_kind(item))) name += QStringLiteral(".tar");
  const QString out = work_output(job, name);
  const int fd = create_file_anew(out);
  if (fd < 0) return ReadResult::passed;
  const ExtractEnd end = write_entry_contents(reader.get(), fd, job_bounds(job));
  close(fd);
  report_budget_cut(job, item.path);
  if (end == ExtractEnd::damaged) report_read_in_part(job, item);
  item.path = out;
  return ReadResult::converted;
}
