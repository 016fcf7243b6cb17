#pragma once
// Archives libarchive cannot read to their end (solid RAR 4 above all) unpacked by The
// Unarchiver's command-line tool, unar, into one of our private folders, then cleaned the way
// our own unpacking keeps a folder: no links, no special files, nothing shared with a file
// elsewhere, everything private.
#include <QString>

#include <functional>

class UnpackBudget;

struct UnarOutcome {
  // unar was found and started.
  bool ran = false;
  // It ended on its own and unpacked every entry.
  bool complete = false;
  // The unpack budget ran out while it wrote.
  bool cut = false;
};

// Runs unar on source into folder (which must exist, empty and ours), under the helper bounds
// of every program we start. It is stopped when time_bound_ms pass, stopping() turns true, or
// what it wrote outgrows the budget: every file is bounded to what the budget has left, and
// the folder is measured while unar runs and charged to the budget as it grows.
UnarOutcome unpack_with_unar(const QString &source, const QString &folder, int time_bound_ms,
                             const std::function<bool()> &stopping, UnpackBudget *budget);

// Removes from folder's tree every link, every file that is neither regular nor a folder, and
// every regular file with more than one name; makes what stays private (0600 files, 0700
// folders). Nothing outside the folder is followed or touched.
void keep_only_private_plain_files(const QString &folder);

// Moves into destination every file of source that destination lacks or holds shorter (the
// more complete copy wins), creating folders as needed; source is left behind to be removed.
void merge_unpacked_trees(const QString &source, const QString &destination);
