#pragma once
// Folders in the shared temporary folder that a running copy of the program is using are
// locked (flock on the folder itself), so another copy's cleanup never removes them.
#include <QString>

// Opens the real folder at path (never through a link) and locks it for us; the descriptor
// that holds the lock, or -1 when it is not a folder, is locked by someone else, or was
// replaced while being locked. Closing the descriptor releases the lock.
int lock_folder(const QString &path);
// True when another holder (another copy of the program, or another descriptor of ours)
// has the folder locked.
bool folder_locked_elsewhere(const QString &path);
