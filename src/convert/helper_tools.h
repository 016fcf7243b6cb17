#pragma once
// Helper programs and the in-process replacements for bzip2, 7z and RAR.
#include <QString>

QString find_helper(const QString &tool_name);
// Empty here: this platform has no short path names.
QString short_path_name(const QString &path);
void run_cmd(const QStringList &command, const QString &output_path);
void runcmd(const QStringList &command);

bool bunzip2_file(const QString &source, const QString &destination);
bool un7z_file(const QString &source, const QString &destination);
bool unrar_folder(const QString &source, const QString &folder);
bool office_to_text(const QString &source, const QString &destination);
