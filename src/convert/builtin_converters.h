#pragma once
// PDF to text, ZIP-family extraction, gzip decompression.
#include <QByteArray>
#include <QString>

#include "convert/archive_extract.h"
#include "convert/archive_unpack.h"
#include "convert/text_conversion.h"

// Every page's text, in content-stream order, UTF-8, each page ended by a form feed.
// A PDF that cannot be opened, is locked by a password or forbids copying its text
// leaves no destination. False only for an empty source path.
bool pdf_to_text(const QString &source, const QString &destination);
// How long a PDF's text may take; a helper program gets as long.
inline constexpr int kPdfTextTimeBoundMs = 120000;
// The same, page by page: a nonzero stop request ends it, and so does the time bound (with
// the reason given), within a few hundredths of a second even inside a page; the pages before
// stay. A page left unread goes on on a thread of its own until the library is done with it.
// Returns code, or ends the process with it at once (output flushed) while a page is read.
int end_now_if_pages_are_read(int code);
TextConversion pdf_text(const QString &source, const QString &destination, const std::atomic<int> *stop,
                        int time_bound_ms = kPdfTextTimeBoundMs);
// Unpacks every file and folder entry into folder (created for us alone), replacing
// files already there; encrypted entries are tried with zip_password() and skipped when
// it does not fit. False when the folder path is shorter than two characters or the
// folder cannot be made ours; true otherwise, also for a damaged archive.
bool unzip_folder(const QString &source, const QString &folder, const ExtractBounds &bounds = {});
// The same, telling how unpacking ended (no_folder for the two cases unzip_folder is false).
UnpackEnd unpack_zip(const QString &source, const QString &folder, const ExtractBounds &bounds);
// The password tried for encrypted ZIP entries: CORVANE_ZIP_PASSWORD, or "QZVJ" when unset.
QByteArray zip_password();
// 1 when both files could be opened (the destination has then been written, data that
// is not gzip copied as it is), else 0. Logs both ends in the diagnostic log (never on
// standard error, which the command-line tool keeps for status lines).
int gunzip_file(const char *source, const char *destination, const ExtractBounds &bounds = {});
