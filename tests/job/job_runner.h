#pragma once
// Runs one extraction job on the calling thread over scratch copies of fixture trees, with
// the temporary folder pointed at a private scratch folder.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "convert/reader.h"

class ExtractThread;

namespace job_test {

struct JobResult {
  QStringList status;  // every status line, in order
  QByteArray output;   // the output file's bytes
  bool written = false;
  QSet<QString> addresses() const;  // the lines after "Email"
  QString summary() const;          // the last status line
};

// A scratch folder that is also the temporary folder for the test's lifetime.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  QString path(const QString &name = {}) const;
  // Copies a fixture file or tree (relative to the fixture dir) to path(name).
  QString copy_fixture(const QString &fixture_name, const QString &name);
  QString write(const QString &name, const QByteArray &bytes);
  // Entries of the temporary folder (the work folder and any extraction folder left).
  QStringList temp_entries() const;

 private:
  QTemporaryDir dir;
  QByteArray old_tmpdir;
  bool had_tmpdir;
};

// Resets the work folder and runs the job as the Start command would, then lets the work folder
// go as the window does once the job has ended; stop_flag is left as the test set it when
// keep_stop_flag is true.
JobResult run_job(const QStringList &inputs, const QString &output,
                  const std::function<void(const QString &)> &on_status = {}, bool keep_stop_flag = false,
                  const std::function<void(ExtractThread &)> &configure = {});

// A job context for calling process_file or walkFolder directly: status lines collected, the
// work folder as reset last, the process-wide stop flag, a budget of its own.
struct DirectJob {
  DirectJob();
  QStringList status;
  UnpackBudget budget;
  JobContext job;
};

}  // namespace job_test
