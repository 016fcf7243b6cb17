#pragma once
// Unpacking a whole archive into a folder of our own, and how that ended.
#include <QByteArray>
#include <QString>

#include "convert/archive_extract.h"
#include "convert/archive_reader.h"

enum class UnpackEnd {
  not_this_kind,  // the source is not an archive of that kind: nothing was unpacked
  no_folder,      // the folder could not be made ours: nothing was unpacked
  complete,       // every entry was read to its end
  damaged,        // an entry or the archive's rest could not be read; the others are there
  cut,            // the unpack budget, the stop request or the time bound ended it
};

// How unpacking into a folder ended, from how writing its entries ended.
UnpackEnd unpack_end_of(ExtractEnd end);

// Unpacks source, read as kind, into folder (created for us alone if missing) with the
// safety of extract_entries.
UnpackEnd unpack_archive(const QString &source, ArchiveKind kind, const QString &folder, const ExtractBounds &bounds,
                         const QByteArray &password = {});
