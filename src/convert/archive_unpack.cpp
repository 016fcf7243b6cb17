/*
 * Opens the source before touching the folder, so one that is not of the asked kind ends the work
 * with no folder made here.
 */
#include "convert/archive_unpack.h"

#include <QDir>

#include <unistd.h>

UnpackEnd unpack_archive(const QString &source, ArchiveKind kind, const QString &folder, const ExtractBounds &bounds,
                         const QByteArray &password) {
  ArchiveReader reader = open_archive(QDir::toNativeSeparators(source), kind, password);
  if (!reader) return UnpackEnd::not_this_kind;
  const QString folder_path = QDir::toNativeSeparators(folder);
  const int folder_fd = open_private_folder(folder_path);
  if (folder_fd < 0) return UnpackEnd::no_folder;
  const ExtractEnd end = extract_entries(reader.get(), folder_fd, folder_path, bounds);
  // The descriptor is ours to close, whichever way extraction ended.
  close(folder_fd);
  return unpack_end_of(end);
}

UnpackEnd unpack_end_of(ExtractEnd end) {
  switch (end) {
    case ExtractEnd::complete:
      return UnpackEnd::complete;
    case ExtractEnd::damaged:
      return UnpackEnd::damaged;
    case ExtractEnd::cut:
      // Shares the return below, which also gives any value outside the enum a result.
      break;
  }
  return UnpackEnd::cut;
}
