#pragma once
// Temporary folders that belong to this user alone: created fresh with mode 0700, never a
// folder or link that was already there.
#include <QString>

#include "util/qt_files.h"


// The work folder for converted files: "<temp>/jyqtmp" while that is ours, else the private
// alternative chosen by the last reset; empty when no private folder could be made.
QString private_work_folder();
// Removes the work folder with everything in it and creates it anew. When "jyqtmp" belongs to
// someone else, is a link, cannot be emptied, or another running copy of the program holds it,
// a fresh private "jyqtmp-XXXXXX" is used instead.
void reset_private_work_folder();

// At the end of a job: the work folder is emptied and let go (another copy may use it now);
// a private "jyqtmp-XXXXXX" is removed.
void release_private_work_folder();
// For a program ending at once: the work folder this copy holds is removed with all it holds.
void remove_private_work_folder();

// The work folder for converted single files ("jyqtmp" in the temporary folder, or a private
// alternative when that name is taken by someone else or is a link).
QString work_folder_path();
// Empties the work folder: removed and created anew, private to this user.
void reset_work_folder();
