#pragma once
// RAR archives libarchive cannot read to their end (solid RAR 4 above all) read again in this
// process through libunarr, whose RAR decoder handles every RAR 1.5 to 4 method, solid ones
// included, and written by our own entry writer.
#include <QString>

#include "convert/archive_extract.h"
#include "convert/archive_unpack.h"

// Unpacks source as a RAR archive into folder (created for us alone if missing) with the safety
// of extract_entries. not_this_kind when libunarr does not take it for RAR (RAR 5 included).
UnpackEnd unpack_rar_with_unarr(const QString &source, const QString &folder, const ExtractBounds &bounds);
