#include "convert/archive_reader.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using FilterSupport = int (*)(archive *);

// Decompressors libarchive may use. Where its library is missing, libarchive would start an
// outside program instead (and answer ARCHIVE_WARN): such a filter is left out.
const std::vector<FilterSupport> &built_in_filters() {
  static const std::vector<FilterSupport> filters = [] {
    const FilterSupport all[] = {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                                 archive_read_support_filter_xz,   archive_read_support_filter_lzma,
                                 archive_read_support_filter_lzip, archive_read_support_filter_zstd,
                                 archive_read_support_filter_lz4,  archive_read_support_filter_compress};
    std::vector<FilterSupport> usable;
    for (FilterSupport support : all) {
      archive *probe = archive_read_new();
      if (probe && support(probe) == ARCHIVE_OK) usable.push_back(support);
      archive_read_free(probe);
    }
    return usable;
  }();
  return filters;
}

void support_built_in_filters(archive *a) {
  for (FilterSupport support : built_in_filters()) support(a);
}

// The filters a lone compressed stream may have.
bool is_stream_filter(int code) {
  constexpr std::array codes{ARCHIVE_FILTER_XZ, ARCHIVE_FILTER_LZMA, ARCHIVE_FILTER_LZIP, ARCHIVE_FILTER_ZSTD,
                             ARCHIVE_FILTER_LZ4};
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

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
    case ArchiveKind::tar:
      archive_read_support_format_tar(a);
      support_built_in_filters(a);
      break;
    case ArchiveKind::cpio:
      archive_read_support_format_cpio(a);
      support_built_in_filters(a);
      break;
    case ArchiveKind::iso9660:
      archive_read_support_format_iso9660(a);
      break;
    case ArchiveKind::cab:
      archive_read_support_format_cab(a);
      break;
    case ArchiveKind::compressed_stream:
      support_built_in_filters(a);
      archive_read_support_format_raw(a);
      break;
  }
  if (!password.isEmpty()) archive_read_add_passphrase(a, password.constData());
  if (archive_read_open_filename(a, QFile::encodeName(source).constData(), 65536) != ARCHIVE_OK) return nullptr;
  // The raw format accepts anything; only data of the expected compression counts.
  if (kind == ArchiveKind::bzip2 && archive_filter_code(a, 0) != ARCHIVE_FILTER_BZIP2) return nullptr;
  if (kind == ArchiveKind::compressed_stream && !is_stream_filter(archive_filter_code(a, 0))) return nullptr;
  return reader;
}
