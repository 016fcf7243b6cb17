#pragma once
// The output file: "Email" and one address per line, CR LF, UTF-8; 0 bytes when there are none.
// Which path may name it, how it is opened and written, and how a failure is told.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>

#include "job/address_set.h"

// Something at the output path that a fresh file may replace: a regular file, a link to one,
// a dangling link, or nothing. A device or pipe named as output (say /dev/stdout) is written
// through, never deleted; a folder is refused.
bool output_may_be_replaced(const QString &path);

// True when writing path would replace one of the inputs, compared as the file system does:
// the same file (device and inode) when the output exists, else the same cleaned absolute path.
bool output_is_an_input(const QString &path, const QStringList &inputs);

// The output, written through a descriptor so that a failure is told in the system's words.
class OutputFile {
 public:
  explicit OutputFile(QString path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // A fresh file: one there (or a link) is replaced, never written through; a device or pipe
  // is written through, and a pipe without a reader refused rather than waited on.
  bool open();
  // Writes to a descriptor already open (standard output), left open at the end.
  bool open_descriptor(int fd);
  // False (and every later call false) once a write has failed.
  bool write(std::string_view bytes);
  bool write(const QByteArray &bytes) { return write(std::string_view(bytes.constData(), size_t(bytes.size()))); }
  // Closes (or lets go of a descriptor not ours); false when anything went wrong since open.
  bool close();
  // Why the last step failed, in the system's words ("No space left on device").
  QString error() const { return error_text; }

 private:
  void fail(int error_number);
  QString path;
  int fd = -1;
  bool owned = true;
  bool failed = false;
  QString error_text;
};

// Writes the kept addresses of set and closes file; false with the system's reason.
bool write_address_list(OutputFile &file, const AddressSet &set, QString *reason);

// Joins output files of jobs that each ran over part of the inputs, in the order given, into
// the output one job over all of them would write: each address once, where it first appears.
// Reads them all into merged; false with error set when an input is not such a file.
bool merge_output_files(const QStringList &inputs, AddressSet &merged, QString *error);

// The status line for an output file that could not be (completely) written.
QString output_write_error_text(const QString &path, const QString &reason);
