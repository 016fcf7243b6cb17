#pragma once
// Opening an archive or compressed file through libarchive, as one kind only.
#include <QByteArray>
#include <QString>

#include <memory>

struct archive;

enum class ArchiveKind {
  zip,
  rar,
  seven_zip,
  bzip2,
  // tar, plain or compressed (gzip, bzip2, xz, lzma, lzip, zstd, lz4, compress).
  tar,
  // cpio in any of its headers, plain or compressed.
  cpio,
  iso9660,
  cab,
  // One xz, lzma, lzip, zstd or lz4 stream.
  compressed_stream,
};

struct ArchiveFree {
  void operator()(archive *reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

// Null when source cannot be read as that kind (a bzip2 "archive" must really be
// bzip2-compressed). Encrypted ZIP entries are tried with password when it is not empty.
// Only decompressors built into libarchive are used, never an outside program.
ArchiveReader open_archive(const QString &source, ArchiveKind kind, const QByteArray &password = {});
