#include "convert/rar_helper/unarr_unpack.h"

#include <QFile>
#include <QFileInfo>

#include <unarr.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

struct StreamClose {
  void operator()(ar_stream *stream) const { ar_close(stream); }
};
struct ArchiveClose {
  void operator()(ar_archive *archive) const { ar_close_archive(archive); }
};

class UnarrEntries : public ArchiveEntries {
 public:
  explicit UnarrEntries(ar_archive *archive) : archive_(archive) {}

  Next next(Entry &entry) override {
    // libunarr cannot find its way past a header it fails on: the rest is lost.
    if (!ar_parse_entry(archive_)) return ar_at_eof(archive_) ? Next::end : Next::broken;
    const char *name = ar_entry_get_name(archive_);
    entry.name = name ? name : "";
    // libunarr hands out file data only (a link's is its target, written as a plain file); a
    // name that still ends in a separator stands for a folder.
    entry.is_folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
    entry.is_plain_file = !entry.is_folder;
    return Next::entry;
  }

  EntryCopy copy_data(Data &out, const ExtractBounds &bounds) override {
    constexpr size_t kPiece = 65536;
    char buffer[kPiece];
    // The size comes from the header; the budget bounds what a hostile one makes us write.
    for (size_t left = ar_entry_get_size(archive_); left > 0;) {
      if (bounds.ended()) return EntryCopy::cut;
      const size_t piece = std::min(left, kPiece);
      if (!ar_entry_uncompress(archive_, buffer, piece)) return EntryCopy::entry_failed;
      if (!out.put(buffer, static_cast<int64_t>(piece), bounds)) return EntryCopy::cut;
      left -= piece;
    }
    return EntryCopy::complete;
  }

 private:
  ar_archive *archive_;
};

}  // namespace

UnpackEnd unpack_rar_with_unarr(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  // A pipe or a device would never end: only regular files are read.
  if (source.isEmpty() || !QFileInfo(source).isFile()) return UnpackEnd::not_this_kind;
  const std::unique_ptr<ar_stream, StreamClose> stream(ar_open_file(QFile::encodeName(source).constData()));
  if (!stream) return UnpackEnd::not_this_kind;
  const std::unique_ptr<ar_archive, ArchiveClose> archive(ar_open_rar_archive(stream.get()));
  if (!archive) return UnpackEnd::not_this_kind;
  const int folder_fd = open_private_folder(folder);
  if (folder_fd < 0) return UnpackEnd::no_folder;
  UnarrEntries entries(archive.get());
  const ExtractEnd end = extract_entries(entries, folder_fd, folder, bounds);
  close(folder_fd);
  return unpack_end_of(end);
}
