#pragma once
// Temporary folders that belong to this user alone: created fresh with mode 0700, never a
// folder or link that was already there.
#include <QString>

// The platform's temporary folder, native form, without a trailing separator.
QString temp_folder_path();

// Creates the folder itself (not its parents) private to this user; false when anything
// already exists at path or it cannot be created.
bool create_private_folder(const QString &path);

// The work folder for converted files: "<temp>/jyqtmp" while that is ours, else the private
// alternative chosen by the last reset; empty when no private folder could be made.
QString private_work_folder();
// Removes the work folder with everything in it and creates it anew. When "jyqtmp" belongs to
// someone else, is a link, cannot be emptied, or another running copy of the program holds it,
// a fresh private "jyqtmp-XXXXXX" is used instead.
void reset_private_work_folder();
