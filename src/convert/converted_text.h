#pragma once
// What the readers that turn a file into text in process share: opening the file safely and
// writing the text into the work folder.
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

class UnpackBudget;

// A regular file open for reading (a pipe or device would never end, so is not opened).
class InputFile {
 public:
  explicit InputFile(const QString &path);
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Reads up to size bytes; 0 at the end or on an error.
  size_t read(char *buffer, size_t size);

 private:
  int fd_ = -1;
};

// A text file created anew for us alone (0600, never through a link), written in blocks.
class TextOutput {
 public:
  // budget: what every byte written is taken from first; null for text already paid for
  // (unpacked under the budget before it became text).
  TextOutput(const QString &path, UnpackBudget *budget);
  // Writes what is still held.
  ~TextOutput();
  TextOutput(const TextOutput &) = delete;
  TextOutput &operator=(const TextOutput &) = delete;

  bool is_open() const { return fd_ >= 0; }
  const QString &path() const { return path_; }
  // Appends text; false (and nothing more is ever written) once the budget refused or the
  // disk did.
  bool add(std::string_view text);
  // Writes what is held now.
  bool flush();
  bool budget_ran_out() const { return budget_ran_out_; }

 private:
  QString path_;
  UnpackBudget *budget_;
  int fd_ = -1;
  std::string held_;
  bool failed_ = false;
  bool budget_ran_out_ = false;
};
