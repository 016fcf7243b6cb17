#pragma once
// Helper programs and the conversions that used to need them. The catdoc family runs
// as programs; bzip2 and RAR are read inside the program (RAR finished by unar where
// libarchive stops) and keep these operations' results.
#include "convert/archive_extract.h"
#include "convert/archive_unpack.h"
#include "convert/text_conversion.h"
#include "platform/process_runner.h"

#include <QString>
#include <QStringList>

// How long an unpacking run (RAR) may take before it is stopped, so nothing writes into
// its folder once the folder is walked.
inline constexpr int kUnpackWaitMs = 100000;

// Full path of tool_name (no ".exe") in the program folder, its cmd/, helpers/ and
// utils/ subfolders, "/Tools/GNU/", then on PATH; "" when none exists. Logs the lookup.
QString find_helper(const QString &tool_name);
// The same search from the given program folder and PATH value.
QString find_helper_in(const QString &tool_name, const QString &program_folder, const QString &search_path);
// Empty here: this platform has no short path names.
QString short_path_name(const QString &path);
// Logs, then runs command (program first) with its output and errors captured into output_path;
// a nonzero stop request kills it.
HelperRun run_cmd(const QStringList &command, const QString &output_path, int time_bound_ms = kCapturedToolTimeBoundMs,
                  const std::atomic<int> *stop = nullptr, const HelperBounds &bounds = {});
// Runs command and waits up to kUnpackWaitMs, stopping it if it is still running; then logs.
void runcmd(const QStringList &command);

// The decompressed bytes of a bzip2 file; false (and no destination) when it is not one.
bool bunzip2_file(const QString &source, const QString &destination, const ExtractBounds &bounds = {});
// Unpacks into folder (created for us alone); false when the folder path is shorter than
// two characters, the source is not a RAR archive or the folder cannot be made ours. What
// libarchive cannot read to its end (solid RAR 4) is unpacked again with unar, whose files
// replace ours where they are longer.
bool unrar_folder(const QString &source, const QString &folder, const ExtractBounds &bounds = {});
// The same, telling how unpacking ended.
UnpackEnd unpack_rar(const QString &source, const QString &folder, const ExtractBounds &bounds);
// Text of a .doc/.rtf (catdoc), .xls (xls2csv) or .ppt (catppt) as UTF-8 into destination;
// false for an empty source, another extension or a missing tool.
bool office_to_text(const QString &source, const QString &destination);
// The same, choosing the tool by kind (an extension) instead of the source's name.
bool office_to_text(const QString &source, const QString &destination, const QString &kind);
// The memory bound of catdoc, xls2csv or catppt reading a file of this many bytes.
uint64_t office_tool_memory_bound(int64_t file_bytes);
// How long catdoc, xls2csv or catppt may take over a file of this many bytes.
int office_tool_time_bound_ms(int64_t file_bytes);
// The same, with the tool killed when stop turns nonzero; says why the text was cut short.
TextConversion office_text(const QString &source, const QString &destination, const QString &kind,
                           const std::atomic<int> *stop);
