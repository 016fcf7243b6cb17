/*
 * Decides what may stand at the output path, writes the address list there, and reads such lists
 * back to join them. A list is written by opening an OutputFile, by path or on a given descriptor,
 * and passing it to write_address_list, which also closes it. The first failure is kept in the
 * object: later writes do nothing, and its text is what the caller gets as the reason. Writing and
 * merging share one header line, so a merge takes only files that begin as the writer begins them.
 */
#include "job/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "util/file_io.h"

namespace {

constexpr char header_line[] = "Email\r\n";

}  // namespace

// lstat looks at the link itself and stat at its target, so a link to a device is refused here
// while a dangling one passes.
bool output_may_be_replaced(const QString &path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (lstat(native.constData(), &st) != 0) return true;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  return stat(native.constData(), &st) != 0 || S_ISREG(st.st_mode);
}

// stat follows links, so an output that is a symbolic or hard link to an input counts as that
// input. An input that cannot be examined matches nothing while the output exists.
bool output_is_an_input(const QString &path, const QStringList &inputs) {
  struct stat output {};
  const bool output_exists = stat(QFile::encodeName(path).constData(), &output) == 0;
  const QString output_text = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  for (const QString &input : inputs) {
    struct stat st {};
    if (output_exists) {
      if (stat(QFile::encodeName(input).constData(), &st) == 0 && st.st_dev == output.st_dev &&
          st.st_ino == output.st_ino)
        return true;
    } else if (QDir::cleanPath(QFileInfo(input).absoluteFilePath()) == output_text) {
      return true;
    }
  }
  return false;
}

OutputFile::OutputFile(QString path_) : path(std::move(path_)) {}

OutputFile::~OutputFile() {
  if (fd >= 0 && owned) ::close(fd);
}

void OutputFile::fail(int error_number) {
  failed = true;
  // A write that stores nothing without an error is a full file system by another name.
  error_text = QString::fromLocal8Bit(std::strerror(error_number != 0 ? error_number : ENOSPC));
}

bool OutputFile::open() {
  const QByteArray native = QFile::encodeName(path);
  errno = 0;
  if (output_may_be_replaced(path)) {
    struct stat st {};
    // unlink takes away a link itself and leaves its target untouched.
    if (lstat(native.constData(), &st) == 0 && unlink(native.constData()) != 0) {
      fail(errno);
      return false;
    }
    // O_EXCL: never through something that appeared in the meantime, a link included.
    fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } else {
    // With O_NONBLOCK, opening a pipe that has no reader fails at once. The flag is cleared
    // afterwards, since a full pipe would otherwise fail a write instead of making it wait.
    fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  if (fd < 0) fail(errno);
  return fd >= 0;
}

bool OutputFile::open_descriptor(int descriptor) {
  fd = descriptor;
  owned = false;
  return fd >= 0;
}

bool OutputFile::write(std::string_view bytes) {
  if (failed || fd < 0) return false;
  // Cleared so that fail() cannot report an error left over from an earlier call.
  errno = 0;
  if (!write_all_fd(fd, bytes.data(), bytes.size())) fail(errno);
  return !failed;
}

bool OutputFile::close() {
  if (fd < 0) return false;
  errno = 0;
  // Some file systems (NFS) tell of a full disk only when the file is closed.
  const int closed = owned ? ::close(fd) : 0;
  // Keeps the destructor from closing the descriptor a second time.
  fd = -1;
  // The reason of an earlier failed write is kept, as it came first.
  if (closed != 0 && !failed) fail(errno);
  return !failed;
}

bool write_address_list(OutputFile &out, const AddressSet &set, QString *reason) {
  bool ok = true;
  bool any = false;
  // A plain buffer filled through a pointer and kept between writes: a list of 100,000 addresses
  // took a millisecond to copy through string appends.
  constexpr size_t kWriteSize = size_t{1} << 16;
  std::string chunk(kWriteSize, '\0');
  char *const begin = chunk.data();
  char *const end = begin + kWriteSize;
  char *at = begin;
  auto flush = [&] {
    ok = ok && out.write(std::string_view(begin, size_t(at - begin)));
    at = begin;
  };
  auto put = [&](std::string_view bytes) {
    // With 65,530 bytes buffered, 6 are free: a 10-byte key flushes first and then goes to the
    // start of the buffer. An oversized line also finds the buffer flushed, so writing it directly
    // keeps the order.
    if (size_t(end - at) < bytes.size()) flush();
    if (bytes.size() > kWriteSize) {  // only a line of a merged file can be that long
      ok = ok && out.write(bytes);
      return;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  for (const AddressSet::Entry entry : set) {
    if (!entry.keep) continue;
    // Put off until an entry is kept, so a set without kept entries leaves the output empty.
    if (!any) put(header_line);
    any = true;
    put(entry.key);
    put("\r\n");
  }
  flush();
  // close() stands first so that it runs even after a failed write.
  ok = out.close() && ok;
  if (reason) *reason = out.error();
  return ok;
}

// On failure, the addresses read up to then stay in the set.
bool merge_output_files(const QStringList &inputs, AddressSet &all, QString *error) {
  for (const QString &input : inputs) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("%1: %2").arg(input, file.errorString());
      return false;
    }
    QByteArray line = file.readLine();
    if (line.isEmpty() && file.atEnd()) continue;  // a job that found nothing writes 0 bytes
    if (line != header_line) {
      if (error) *error = QStringLiteral("%1 is not an output file (it does not begin with \"Email\")").arg(input);
      return false;
    }
    // A blank line still carries its line end, so only the end of the file or a read error gives
    // an empty result.
    while (!(line = file.readLine()).isEmpty()) {
      if (line.endsWith("\r\n")) line.chop(2);
      else if (line.endsWith('\n')) line.chop(1);
      if (!line.isEmpty()) all.add(std::string_view(line.constData(), size_t(line.size())));
    }
  }
  return true;
}

QString output_write_error_text(const QString &path, const QString &reason) {
  return QStringLiteral("Cannot write to file %1: %2").arg(path, reason);
}
