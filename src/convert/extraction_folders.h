#pragma once
// Extraction folders ("<hhmmsszzz>_<n>" in the temporary folder) are locked while in use, so
// another job, in this copy of the program or another, never removes one that is being
// walked, and folders left behind by a copy that died can be told apart and removed.
#include <QString>

// Creates path as a private folder and locks it; false when anything is there already or
// it cannot be made ours.
bool hold_new_extraction_folder(const QString &path);
// Removes the folder with everything in it and lets go of its lock.
void release_extraction_folder(const QString &path);
// Removes every extraction folder this process holds: for a program that ends at once.
// Safe to call from any thread.
void remove_held_extraction_folders();

// True for a name of the extraction-folder form: nine digits, '_', a number.
bool is_extraction_folder_name(const QString &name);
// Removes the extraction folders in folder that no running job holds: ours (not another
// user's), real folders (not links), not locked. How many were removed.
int remove_abandoned_extraction_folders(const QString &folder);
