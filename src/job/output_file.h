#pragma once
// The job's output file: which path may name it, how it is opened and written, and how a
// failure is told.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Something at the output path that a fresh file may replace: a regular file, a link to one,
// a dangling link, or nothing. A device or pipe named as output (say /dev/stdout) is written
// through, never deleted; a folder is refused.
bool output_may_be_replaced(const QString &path);

// True when writing path would replace one of the inputs, compared as the file system does:
// the same file (device and inode) when the output exists, else the same cleaned absolute path.
bool output_is_an_input(const QString &path, const QStringList &inputs);

// The output opened for writing: replaced by a new file where that may be done, else written
// through (and truncated where that means anything).
class OutputFile {
 public:
  explicit OutputFile(QString path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  bool open();
  // False (and every later call false) once a write has failed.
  bool write(const QByteArray &bytes);
  // Flushes to the file system and closes; false when anything went wrong since open.
  bool close();
  // Why the last step failed, in the system's words ("No space left on device").
  QString error() const { return error_text; }

 private:
  void fail(int error_number);
  QString path;
  int fd = -1;
  bool failed = false;
  QString error_text;
};

// The status line for an output file that could not be (completely) written.
QString output_write_error_text(const QString &path, const QString &reason);
