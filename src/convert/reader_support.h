#pragma once
// Pieces several readers share: where converted files go, the bounds handed to unpackers,
// unpacking a container into a folder whose files are read as its members.
#include <QString>

#include "convert/archive_extract.h"
#include "convert/archive_unpack.h"
#include "convert/reader.h"

// "<work folder>/<name>", native form.
QString work_output(const JobContext &job, const QString &name);

// The job's unpack budget and stop request, for an unpacker.
ExtractBounds job_bounds(const JobContext &job);

// Unpacks item into a fresh extraction folder with unpack(source, folder, bounds), reads every
// file in it as a member of item, and removes the folder; says so when the item could be read
// only in part. Containers nested deeper than the job allows are reported and left packed
// (cut). not_this_kind: nothing was unpacked or read.
using folder_unpacker = UnpackEnd (*)(const QString &source, const QString &folder, const ExtractBounds &bounds);
UnpackEnd unpack_and_walk(Item &item, JobContext &job, folder_unpacker unpack, bool rar_counter);

// Says that item could not be read to its end (a damaged or unreadable part).
void report_read_in_part(const JobContext &job, const Item &item);

// Says once per job that the unpack budget ran out, naming the item that hit it.
void report_budget_cut(const JobContext &job, const QString &path);

// A name that stays one plain file name in our folder, for an attachment written out: no
// separators, no "..", no control characters, not empty (fallback then), at most 150 bytes with
// its extension kept (the dispatch goes by it).
QString safe_file_name(const QString &name, const QString &fallback);
