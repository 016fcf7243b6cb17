#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

int open_folder(const QByteArray &path) {
  return open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

int lock_folder(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = open_folder(native);
  if (fd < 0) return -1;
  struct stat held {}, named {};
  // Locked, and still the folder of that name: a cleanup may have removed it between the
  // opening and the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(native.constData(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    return fd;
  close(fd);
  return -1;
}

bool folder_locked_elsewhere(const QString &path) {
  const int fd = open_folder(QFile::encodeName(path));
  if (fd < 0) return false;
  const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return busy;
}
