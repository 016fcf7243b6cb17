#pragma once
// What the readers that turn a file into text in process share: opening the file safely and
// writing the text into the work folder.
#include <QString>

#include <cstddef>
#include <string_view>
#include <sys/types.h>

class UnpackBudget;

// Opens path for reading if it is a regular file (a pipe or device would never end); the
// descriptor, or -1.
int open_regular_file(const QString &path);
// Reads up to size bytes, retrying interrupted reads; 0 at the end or on an error.
size_t read_some(int fd, char *buffer, size_t size);

// A text file created anew for us alone (0600, never through a link).
class TextOutput {
 public:
  // budget: what every byte written is taken from first; null for text already paid for
  // (unpacked under the budget before it became text).
  TextOutput(const QString &path, UnpackBudget *budget);
  ~TextOutput();
  TextOutput(const TextOutput &) = delete;
  TextOutput &operator=(const TextOutput &) = delete;

  bool is_open() const { return fd_ >= 0; }
  const QString &path() const { return path_; }
  // Appends text; false (and nothing more is ever written) once the budget refused or the
  // disk did.
  bool write(std::string_view text);
  bool budget_ran_out() const { return budget_ran_out_; }

 private:
  QString path_;
  UnpackBudget *budget_;
  int fd_ = -1;
  bool failed_ = false;
  bool budget_ran_out_ = false;
};
