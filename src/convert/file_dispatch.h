#pragma once
// Every file of a job goes through process_file: convert by kind, unpack, scan.
#include <QString>
#include <cstdint>

// path is in/out: on return it names the file finally handed to the engine.
void process_file(QString &path, void *context, bool inside_archive);

// Folder for converted single files ("jyqtmp" in the temporary folder, or a private
// alternative when that name is taken by someone else or is a link).
QString work_folder_path();
// Empties the work folder: removed and created anew, private to this user.
void reset_work_folder();

bool is_text_like_file(const char *path);
// Paths of 80 characters or more: first 33, " ... ", last 33.
QString elide_path(const QString &path);
bool doc_to_text(const QString &source, const QString &destination);

// Creates a fresh, private extraction folder "<temp>/<hhmmsszzz>_<n>" for the next archive of
// the ZIP family (rar false) or of RAR (rar true); empty when none could be created.
QString make_extraction_folder(bool rar);

// The progress callback handed to the engine for large files.
void report_scan_progress(uint64_t bytes_read, int count);

// Sets the unpack budget for a new job: job_unpack_budget_limit when it is above 0, else the
// smaller of 8 GiB and what leaves 10% of the temporary folder's disk free.
void begin_job_unpack_budget();
extern int64_t job_unpack_budget_limit;
