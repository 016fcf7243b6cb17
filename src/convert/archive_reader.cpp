#include "convert/archive_reader.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>

void ArchiveFree::operator()(archive *reader) const { archive_read_free(reader); }

ArchiveReader open_archive(const QString &source, ArchiveKind kind, const QByteArray &password) {
  // A pipe or a device would never end: only regular files are read.
  if (source.isEmpty() || !QFileInfo(source).isFile()) return nullptr;
  ArchiveReader reader(archive_read_new());
  if (!reader) return nullptr;
  archive *a = reader.get();
  switch (kind) {
    case ArchiveKind::zip:
      archive_read_support_format_zip(a);
      break;
    case ArchiveKind::rar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
    case ArchiveKind::seven_zip:
      archive_read_support_format_7zip(a);
      break;
    case ArchiveKind::bzip2:
      // A single compressed stream: the raw format with the one filter.
      archive_read_support_filter_bzip2(a);
      archive_read_support_format_raw(a);
      break;
  }
  if (!password.isEmpty()) archive_read_add_passphrase(a, password.constData());
  if (archive_read_open_filename(a, QFile::encodeName(source).constData(), 65536) != ARCHIVE_OK) return nullptr;
  // The raw format accepts anything; only bzip2 data counts.
  if (kind == ArchiveKind::bzip2 && archive_filter_code(a, 0) != ARCHIVE_FILTER_BZIP2) return nullptr;
  return reader;
}
