#pragma once
// Every file of a job goes through process_file: reported, counted, then read through the
// dispatch table (convert by kind, unpack, scan).
#include <QString>
#include <cstdint>
#include <string>

#include "convert/reader.h"
#include "convert/text_conversion.h"

// Reports and counts the item, then dispatches it. On return item.path names the file finally
// handed to the engine (a converted file's output), or the archive itself.
void process_file(Item &item, JobContext &job);
// The name process_file looks the file at path up by in JobContext::read_ahead (native
// separators, UTF-8). No copy of path is made where its separators are native already.
std::string read_ahead_name(const QString &path);

// True when a member of this name would go straight to the engine as text: no row takes its
// kind by name and the engine has no way of its own for it (its first bytes may still say
// otherwise; process_member_bytes looks).
bool member_kind_read_as_text(const QString &name);

// Reads a member of container held in memory (path: where it would have been unpacked; name:
// its name within the container) as process_file reads such a file: the same status line, the
// same addresses. False, with nothing said or read, when its first bytes name a reader of its
// own: it must be a file then.
bool process_member_bytes(const QString &path, const QString &name, const char *bytes, size_t size,
                          const Item &container, JobContext &job);

// How status lines name the item: by its logical path when the job asks for that, and always
// for a file on disk (which may be read through a link of ours where its name is not valid
// UTF-8); else by where its bytes are.
QString shown_path(const Item &item, const JobContext &job);

bool is_text_like_file(const char *path);
// Paths of 80 characters or more: first 33, " ... ", last 33.
QString elide_path(const QString &path);
bool doc_to_text(const QString &source, const QString &destination);
// The same, converting source as a file of kind (an extension) whatever its name.
bool doc_to_text(const QString &source, const QString &destination, const QString &kind);
// The same, ended early by a nonzero stop request, and saying why the text was cut short.
TextConversion document_text(const QString &source, const QString &destination, const QString &kind,
                             const std::atomic<int> *stop);

// Creates a fresh, private extraction folder "<temp>/<hhmmsszzz>_<n>" for the next archive of
// the ZIP family (rar false) or of RAR (rar true), locked while in use (extraction_folders.h);
// empty when none could be created. release_extraction_folder removes it.
QString make_extraction_folder(bool rar);

// The size text of status lines ("%lld B", "%.0f KB", "%.1f MB", "%.1f GB").
QString size_text(int64_t bytes);
