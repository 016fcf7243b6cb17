#include "job/private_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <mutex>

#include "util/folder_lock.h"
#include "util/qt_files.h"

namespace {

std::mutex work_folder_lock;
QString chosen_work_folder;  // empty: the default name
bool work_folder_unavailable = false;
// Several copies of the program may run at once: each holds a lock on the shared work folder
// while it uses it, so another copy's reset never empties it under a running job.
int held_folder_lock = -1;

void release_folder_lock() {
  if (held_folder_lock >= 0) close(held_folder_lock);
  held_folder_lock = -1;
}

QString default_work_folder() {
  return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(temp_folder_path(), QStringLiteral("jyqtmp")));
}

// A real folder (not a link) owned by this user: ours to empty.
bool is_own_folder(const QString &path) {
  struct stat st {};
  if (lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool exists_at(const QString &path) {
  struct stat st {};
  return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Empties and recreates path when it is ours (and no other copy is using it) or absent; one
// that is ours, private and empty already is kept as it is (removing a folder takes the file
// system a good part of a millisecond).
bool recreate_if_ours(const QString &path) {
  if (is_own_folder(path) && folder_locked_elsewhere(path)) return false;
  if (is_empty_private_folder(path)) return true;
  if (is_own_folder(path))
    remove_folder_tree(path);
  else if (exists_at(path))
    return false;
  return create_private_folder(path);
}

}  // namespace

QString private_work_folder() {
  std::lock_guard<std::mutex> hold(work_folder_lock);
  if (work_folder_unavailable) return {};
  return chosen_work_folder.isEmpty() ? default_work_folder() : chosen_work_folder;
}

void reset_private_work_folder() {
  std::lock_guard<std::mutex> hold(work_folder_lock);
  QDir().mkpath(temp_folder_path());
  const QString preferred = default_work_folder();
  if (!chosen_work_folder.isEmpty() && chosen_work_folder != preferred && is_own_folder(chosen_work_folder))
    remove_folder_tree(chosen_work_folder);
  work_folder_unavailable = false;
  release_folder_lock();
  if (recreate_if_ours(preferred)) {
    held_folder_lock = lock_folder(preferred);
    chosen_work_folder.clear();
    return;
  }
  QByteArray name = QFile::encodeName(preferred + QStringLiteral("-XXXXXX"));
  if (mkdtemp(name.data())) {
    chosen_work_folder = QFile::decodeName(name);
    return;
  }
  // Nothing private could be made: no work folder, so files needing conversion go unconverted.
  chosen_work_folder.clear();
  work_folder_unavailable = true;
}

void release_private_work_folder() {
  std::lock_guard<std::mutex> hold(work_folder_lock);
  if (!chosen_work_folder.isEmpty()) {
    // Made for this job only because another copy held the usual one: gone with the job.
    if (is_own_folder(chosen_work_folder)) remove_folder_tree(chosen_work_folder);
    chosen_work_folder.clear();
  } else if (!work_folder_unavailable && held_folder_lock >= 0) {
    const QString preferred = default_work_folder();
    if (!is_empty_private_folder(preferred)) {
      remove_folder_tree(preferred);
      create_private_folder(preferred);
    }
  }
  release_folder_lock();
}

void remove_private_work_folder() {
  std::lock_guard<std::mutex> hold(work_folder_lock);
  const QString folder = chosen_work_folder.isEmpty() ? default_work_folder() : chosen_work_folder;
  // The usual name may be another copy's: only ours, and only while we hold it.
  if (!chosen_work_folder.isEmpty() || held_folder_lock >= 0) remove_folder_tree(folder);
  release_folder_lock();
}

QString work_folder_path() { return private_work_folder(); }

void reset_work_folder() { reset_private_work_folder(); }
