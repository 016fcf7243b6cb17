#include "convert/reader_support.h"

#include <QDir>
#include <QFileInfo>

#include "convert/file_dispatch.h"
#include "util/qt_files.h"

QString work_output(const JobContext &job, const QString &name) {
  return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(job.work_folder, name));
}

ExtractBounds job_bounds(const JobContext &job) {
  ExtractBounds bounds;
  bounds.budget = job.budget;
  bounds.stop = job.stop;
  return bounds;
}

void report_budget_cut(const JobContext &job, const QString &path) {
  if (!job.budget || !job.budget->claim_exhausted_report()) return;
  job.say(QStringLiteral("Unpack limit of %1 reached: %2 was cut short; later archives and "
                         "compressed files are not unpacked")
              .arg(size_text(job.budget->limit()), elide_path(path)));
}

void report_read_in_part(const JobContext &job, const Item &item) {
  job.say(QStringLiteral("%1 was read only in part").arg(elide_path(shown_path(item, job))));
}

UnpackEnd unpack_and_walk(Item &item, JobContext &job, folder_unpacker unpack, bool rar_counter) {
  if (item.depth >= job.max_depth) {
    job.say(QStringLiteral("Archive nesting deeper than %1 levels, not unpacked: %2")
                .arg(job.max_depth)
                .arg(elide_path(item.path)));
    return UnpackEnd::cut;
  }
  const QString folder = make_extraction_folder(rar_counter);
  if (folder.isEmpty()) return UnpackEnd::cut;
  const UnpackEnd end = unpack(item.path, folder, job_bounds(job));
  report_budget_cut(job, item.path);
  if (end == UnpackEnd::damaged) report_read_in_part(job, item);
  if (end != UnpackEnd::not_this_kind && job.walk_members) job.walk_members(folder, item);
  remove_folder_tree(folder);
  return end;
}

QString safe_file_name(const QString &name, const QString &fallback) {
  // At most this many bytes of the name, its extension kept.
  constexpr int kLongestFileName = 150;
  QString out;
  for (QChar c : name) {
    const bool unsafe = c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    out += unsafe ? QChar(u'_') : c;
  }
  while (out.contains(QStringLiteral(".."))) out.replace(QStringLiteral(".."), QStringLiteral("_."));
  out = out.trimmed();
  if (out.isEmpty() || out == QStringLiteral(".")) out = fallback;
  if (out.toUtf8().size() > kLongestFileName) {
    const QString suffix = QFileInfo(out).suffix().left(16);
    QString stem = out.left(out.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1));
    while (!stem.isEmpty() && (stem + u'.' + suffix).toUtf8().size() > kLongestFileName) stem.chop(1);
    out = suffix.isEmpty() ? stem : stem + u'.' + suffix;
  }
  return out;
}
