/*
 * Reads regular files and writes text in blocks. Added text gathers in memory until it reaches 64
 * KiB; flush then charges the budget, if there is one, and writes the block, and the destructor
 * flushes the remainder. After the first refusal or write error, add and flush only return false.
 */
#include "convert/converted_text.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/unpack_budget.h"
#include "platform/process_runner.h"
#include "util/file_io.h"

namespace {

constexpr size_t kBlock = size_t{1} << 16;

}  // namespace

InputFile::InputFile(const QString &path) {
  // Non-blocking, so opening a pipe that nobody writes does not wait.
  fd_ = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info;
  // Checked on the open descriptor, so the file judged is the file read.
  if (fd_ >= 0 && (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd_);
    fd_ = -1;
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

size_t InputFile::read(char *buffer, size_t size) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return size_t(got);
    if (errno != EINTR) return 0;
  }
}

TextOutput::TextOutput(const QString &path, UnpackBudget *budget)
    : path_(path), budget_(budget), fd_(create_file_anew(path)) {}

TextOutput::~TextOutput() {
  flush();
  if (fd_ >= 0) close(fd_);
}

bool TextOutput::add(std::string_view text) {
  if (fd_ < 0 || failed_) return false;
  held_ += text;
  return held_.size() < kBlock || flush();
}

bool TextOutput::flush() {
  if (fd_ < 0 || failed_) return false;
  if (held_.empty()) return true;
  // Charged before writing, so a refused block never reaches the disk.
  if (budget_ && !budget_->take(int64_t(held_.size()))) {
    budget_ran_out_ = failed_ = true;
    return false;
  }
  failed_ = !write_all_fd(fd_, held_.data(), held_.size());
  held_.clear();
  return !failed_;
}
