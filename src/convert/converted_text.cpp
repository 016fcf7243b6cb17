#include "convert/converted_text.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/unpack_budget.h"
#include "platform/process_runner.h"
#include "util/file_io.h"

int open_regular_file(const QString &path) {
  // Non-blocking, so opening a pipe that nobody writes does not wait.
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

size_t read_some(int fd, char *buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0) return size_t(got);
    if (errno != EINTR) return 0;
  }
}

TextOutput::TextOutput(const QString &path, UnpackBudget *budget)
    : path_(path), budget_(budget), fd_(create_file_anew(path)) {}

TextOutput::~TextOutput() {
  if (fd_ >= 0) close(fd_);
}

bool TextOutput::write(std::string_view text) {
  if (fd_ < 0 || failed_) return false;
  if (text.empty()) return true;
  if (budget_ && !budget_->take(int64_t(text.size()))) {
    budget_ran_out_ = failed_ = true;
    return false;
  }
  failed_ = !write_all_fd(fd_, text.data(), text.size());
  return !failed_;
}
