#pragma once
// Opening an archive or compressed file through libarchive, as one kind only.
#include <QByteArray>
#include <QString>

#include <memory>

struct archive;

enum class ArchiveKind { zip, rar, seven_zip, bzip2 };

struct ArchiveFree {
  void operator()(archive *reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

// Null when source cannot be read as that kind (a bzip2 "archive" must really be
// bzip2-compressed). Encrypted ZIP entries are tried with password when it is not empty.
ArchiveReader open_archive(const QString &source, ArchiveKind kind, const QByteArray &password = {});
