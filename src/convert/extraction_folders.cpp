#include "convert/extraction_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <mutex>
#include <vector>

#include "util/folder_lock.h"
#include "util/qt_files.h"

namespace {

struct HeldFolder {
  QString path;
  int lock = -1;
};

// Every extraction folder of this process with the descriptor that holds its lock. A folder
// removed by its user without release_extraction_folder is let go at the next creation.
std::mutex held_lock;
std::vector<HeldFolder> held;

bool removed_from_disk(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

void forget_removed_folders() {
  std::erase_if(held, [](const HeldFolder &folder) {
    if (!removed_from_disk(folder.lock)) return false;
    close(folder.lock);
    return true;
  });
}

}  // namespace

bool hold_new_extraction_folder(const QString &path) {
  if (!create_private_folder(path)) return false;
  // Locked before anything is written into it. When a cleanup got there first between the
  // creation and the lock, the name is given up (the cleanup removes the folder).
  const int lock = lock_folder(path);
  if (lock < 0) return false;
  std::lock_guard<std::mutex> hold(held_lock);
  forget_removed_folders();
  held.push_back({path, lock});
  return true;
}

void release_extraction_folder(const QString &path) {
  std::lock_guard<std::mutex> hold(held_lock);
  remove_folder_tree(path);
  std::erase_if(held, [&path](const HeldFolder &folder) {
    if (folder.path != path) return false;
    close(folder.lock);
    return true;
  });
}

void remove_held_extraction_folders() {
  std::lock_guard<std::mutex> hold(held_lock);
  for (const HeldFolder &folder : held) remove_folder_tree(folder.path);
  // Not closed: the process ends now, and a job still running must not see its lock go.
}

bool is_extraction_folder_name(const QString &name) {
  if (name.size() < 11 || name[9] != QLatin1Char('_')) return false;
  for (qsizetype i = 0; i < name.size(); ++i)
    if (i != 9 && !(name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9'))) return false;
  return true;
}

int remove_abandoned_extraction_folders(const QString &folder) {
  int removed = 0;
  const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString &name : names) {
    if (!is_extraction_folder_name(name)) continue;
    const QString path = QDir(folder).filePath(name);
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      continue;
    // Holding the lock while removing: a job creating this very name gives it up meanwhile.
    const int lock = lock_folder(path);
    if (lock < 0) continue;
    remove_folder_tree(path);
    close(lock);
    ++removed;
  }
  return removed;
}
