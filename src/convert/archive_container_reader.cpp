// tar (plain or compressed), cpio, ISO 9660 images, cab and 7z: unpacked through libarchive into
// a fresh folder whose files are read as members, like files on disk.
#include "convert/archive_unpack.h"
#include "convert/reader_support.h"
#include "convert/readers.h"

namespace {

template <ArchiveKind kind>
UnpackEnd unpack(const QString &source, const QString &folder, const ExtractBounds &bounds) {
  return unpack_archive(source, kind, folder, bounds);
}

// Not an archive of that kind after all: the later rows, and in the end the engine, read it.
ReadResult read_container(Item &item, JobContext &job, folder_unpacker unpacker) {
  return unpack_and_walk(item, job, unpacker, false) == UnpackEnd::not_this_kind ? ReadResult::passed
                                                                                 : ReadResult::done;
}

}  // namespace

ReadResult read_tar(Item &item, JobContext &job) { return read_container(item, job, unpack<ArchiveKind::tar>); }
ReadResult read_cpio(Item &item, JobContext &job) { return read_container(item, job, unpack<ArchiveKind::cpio>); }
ReadResult read_iso9660(Item &item, JobContext &job) {
  return read_container(item, job, unpack<ArchiveKind::iso9660>);
}
ReadResult read_cab(Item &item, JobContext &job) { return read_container(item, job, unpack<ArchiveKind::cab>); }
ReadResult read_7z(Item &item, JobContext &job) { return read_container(item, job, unpack<ArchiveKind::seven_zip>); }
