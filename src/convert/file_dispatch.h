#pragma once
// Every file of a job goes through process_file: convert by kind, unpack, scan.
#include <QString>

// path is in/out: on return it names the file finally handed to the engine.
void process_file(QString &path, void *context, bool inside_archive);
QString work_folder_path();
void reset_work_folder();
bool is_text_like_file(const char *path);
QString elide_path(const QString &path);
bool doc_to_text(const QString &source, const QString &destination);
