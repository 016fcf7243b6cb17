#pragma once
// Archives libarchive cannot read to their end (solid RAR 4 above all) unpacked by a program of
// their own into one of our private folders: our RAR helper (libunarr) first, The Unarchiver's
// command-line tool, unar, for what it leaves; the folder is then cleaned the way our own
// unpacking keeps one: no links, no special files, nothing shared with a file elsewhere,
// everything private.
#include <QString>

#include <functional>

class UnpackBudget;

struct HelperUnpackOutcome {
  // The program was found and started.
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
HelperUnpackOutcome unpack_with_unar(const QString &source, const QString &folder, int time_bound_ms,
                                     const std::function<bool()> &stopping, UnpackBudget *budget);

// The name of our RAR helper program, found beside the program or in its module folder.
inline constexpr char kRarHelperName[] = "corvane-unrar";
// The same with our RAR helper: libunarr reads every RAR 1.5 to 4 method, solid archives
// included, at a fraction of unar's start-up; it runs in a process of its own because it reports
// damage on standard error (which the command line keeps for status lines) and so that a fault
// in it costs one archive, not the job.
HelperUnpackOutcome unpack_with_rar_helper(const QString &source, const QString &folder, int time_bound_ms,
                                           const std::function<bool()> &stopping, UnpackBudget *budget);

// Removes from folder's tree every link, every file that is neither regular nor a folder, and
// every regular file with more than one name; makes what stays private (0600 files, 0700
// folders). Nothing outside the folder is followed or touched.
void keep_only_private_plain_files(const QString &folder);

// Moves into destination every file of source that destination lacks or holds shorter (the
// more complete copy wins), creating folders as needed; source is left behind to be removed.
void merge_unpacked_trees(const QString &source, const QString &destination);
