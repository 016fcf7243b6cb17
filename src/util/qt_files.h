#pragma once
// File helpers on the framework's string type.
#include <QByteArray>
#include <QString>

// Folder of the running executable, native separators.
QString program_folder();
// The platform's temporary folder, native separators, with a trailing separator.
QString system_temp_folder();
// The platform's temporary folder, native form, without a trailing separator.
QString temp_folder_path();
// Creates the folder itself (not its parents) private to this user; false when anything
// already exists at path or it cannot be created.
bool create_private_folder(const QString &path);
// True when path is a folder (not a link) of this user's that only its owner may enter and that
// holds nothing: what create_private_folder makes, as it made it.
bool is_empty_private_folder(const QString &path);
// Text after the last '.' of the file name (not of folder names), lower-cased; empty when none.
QString file_suffix(const QString &path);
// File name without that last '.' and suffix.
QString complete_base_name(const QString &path);
// Whole content; empty when the file cannot be opened.
QByteArray read_file_bytes(const QString &path);
// Whole content decoded as UTF-8 with every CR LF turned into LF.
QString read_text_file(const QString &path);
// Deletes the folder and everything below it; never follows a link out of the tree.
void remove_folder_tree(const QString &folder);
