#include "convert/archive_reader.h"

#include <QFile>
#include <QFileInfo>

#include "convert/libarchive_calls.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using FilterSupport = int (*)(archive *);

// Decompressors libarchive may use. Where its library is missing, libarchive would start an
// outside program instead (and answer ARCHIVE_WARN): such a filter is left out.
const std::vector<FilterSupport> &built_in_filters(const LibArchiveCalls &la) {
  static const std::vector<FilterSupport> filters = [&la] {
    const FilterSupport all[] = {la.support_filter_gzip, la.support_filter_bzip2, la.support_filter_xz,
                                 la.support_filter_lzma, la.support_filter_lzip,  la.support_filter_zstd,
                                 la.support_filter_lz4,  la.support_filter_compress};
    std::vector<FilterSupport> usable;
    for (FilterSupport support : all) {
      archive *probe = la.read_new();
      if (probe && support(probe) == ARCHIVE_OK) usable.push_back(support);
      la.read_free(probe);
    }
    return usable;
  }();
  return filters;
}

void support_built_in_filters(const LibArchiveCalls &la, archive *a) {
  for (FilterSupport support : built_in_filters(la)) support(a);
}

// The filters a lone compressed stream may have.
bool is_stream_filter(int code) {
  constexpr std::array codes{ARCHIVE_FILTER_XZ, ARCHIVE_FILTER_LZMA, ARCHIVE_FILTER_LZIP, ARCHIVE_FILTER_ZSTD,
                             ARCHIVE_FILTER_LZ4};
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

void ArchiveFree::operator()(archive *reader) const {
  if (reader) libarchive_calls()->read_free(reader);
}

ArchiveReader open_archive(const QString &source, ArchiveKind kind, const QByteArray &password) {
  // A pipe or a device would never end: only regular files are read.
  if (source.isEmpty() || !QFileInfo(source).isFile()) return nullptr;
  const LibArchiveCalls *calls = libarchive_calls();
  if (!calls) return nullptr;
  const LibArchiveCalls &la = *calls;
  ArchiveReader reader(la.read_new());
  if (!reader) return nullptr;
  archive *a = reader.get();
  switch (kind) {
    case ArchiveKind::zip:
      la.support_format_zip(a);
      break;
    case ArchiveKind::rar:
      la.support_format_rar(a);
      la.support_format_rar5(a);
      break;
    case ArchiveKind::seven_zip:
      la.support_format_7zip(a);
      break;
    case ArchiveKind::bzip2:
      // A single compressed stream: the raw format with the one filter.
      la.support_filter_bzip2(a);
      la.support_format_raw(a);
      break;
    case ArchiveKind::tar:
      la.support_format_tar(a);
      support_built_in_filters(la, a);
      break;
    case ArchiveKind::cpio:
      la.support_format_cpio(a);
      support_built_in_filters(la, a);
      break;
    case ArchiveKind::iso9660:
      la.support_format_iso9660(a);
      break;
    case ArchiveKind::cab:
      la.support_format_cab(a);
      break;
    case ArchiveKind::compressed_stream:
      support_built_in_filters(la, a);
      la.support_format_raw(a);
      break;
  }
  if (!password.isEmpty()) la.add_passphrase(a, password.constData());
  if (la.open_filename(a, QFile::encodeName(source).constData(), 65536) != ARCHIVE_OK) return nullptr;
  // The raw format accepts anything; only data of the expected compression counts.
  if (kind == ArchiveKind::bzip2 && la.filter_code(a, 0) != ARCHIVE_FILTER_BZIP2) return nullptr;
  if (kind == ArchiveKind::compressed_stream && !is_stream_filter(la.filter_code(a, 0))) return nullptr;
  return reader;
}
