#include "qt_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString program_folder() {
  QString folder;
  if (QCoreApplication::instance()) {
    folder = QCoreApplication::applicationDirPath();
  } else {
    // Without an application object, ask the system for our own executable.
    folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    if (folder.isEmpty() || folder == QStringLiteral(".")) folder = QDir::currentPath();
  }
  return QDir::toNativeSeparators(folder);
}

QString system_temp_folder() {
  QString folder = QDir::toNativeSeparators(QDir::tempPath());
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return folder;
}

QString file_suffix(const QString &path) {
  // What QFileInfo's suffix gives, without building a file information object: asked for
  // every file a job reads, several times.
  qsizetype separator = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
  separator = std::max(separator, path.lastIndexOf(u'\\'));
#endif
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot <= separator) return {};
  return path.sliced(dot + 1).toLower();
}

QString complete_base_name(const QString &path) {
  return QFileInfo(path).completeBaseName();
}

QByteArray read_file_bytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString read_text_file(const QString &path) {
  QString text = QString::fromUtf8(read_file_bytes(path));
  if (text.contains(QStringLiteral("\r\n"))) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

namespace {

// Deeper trees than this are left in place rather than holding a descriptor per level without end.
constexpr int kMaxDepth = 512;

// Empties the directory open as dir_fd (on device dev). Works relative to open
// descriptors with O_NOFOLLOW, so a link is only ever unlinked, never entered.
void remove_contents(int dir_fd, dev_t dev, int depth) {
  struct stat self;
  if (fstat(dir_fd, &self) == 0 && (self.st_mode & 0700) != 0700) {
    fchmod(dir_fd, (self.st_mode & 07777) | 0700);  // we must be able to delete from it
  }
  std::vector<std::string> names;
  const int list_fd = dup(dir_fd);
  if (list_fd < 0) return;
  DIR *dir = fdopendir(list_fd);
  if (!dir) {
    close(list_fd);
    return;
  }
  while (const dirent *e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);

  for (const std::string &name : names) {
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlinkat(dir_fd, name.c_str(), 0);  // files, links and special files alike
      continue;
    }
    if (st.st_dev != dev || depth >= kMaxDepth) continue;  // another file system stays
    const int sub = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    remove_contents(sub, dev, depth + 1);
    close(sub);
    unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

void remove_folder_tree(const QString &folder) {
  if (folder.isEmpty()) return;
  const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
  struct stat st;
  if (lstat(path.constData(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    // A link where the folder should be is removed as a link; its target is not ours.
    if (S_ISLNK(st.st_mode)) unlink(path.constData());
    return;
  }
  const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  remove_contents(fd, st.st_dev, 0);
  close(fd);
  rmdir(path.constData());
}

QString temp_folder_path() {
  QString folder = system_temp_folder();
  while (folder.size() > 1 && folder.endsWith(QDir::separator())) folder.chop(1);
  return folder;
}

bool is_empty_private_folder(const QString &path) {
  if (path.isEmpty()) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 07777) != 0700)
    return false;
  DIR *dir = opendir(native.constData());
  if (!dir) return false;
  bool empty = true;
  while (const dirent *e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

bool create_private_folder(const QString &path) {
  return !path.isEmpty() && mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}
