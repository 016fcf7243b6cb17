/*
 * Runs an extraction job synchronously and collects its status lines and output bytes for tests to
 * compare. Scratch redirects TMPDIR while it lives, so one must exist before a job resets its work
 * folder if the files are to land there. DirectJob instead wires a context by hand, for tests that
 * call the converters without a job object.
 */
#include "job/job_runner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "convert/file_dispatch.h"
#include "job/private_folders.h"
#include "job/folder_walk.h"
#include "job/job_context.h"
#include "support/test_support.h"

namespace job_test {

QSet<QString> JobResult::addresses() const {
  QSet<QString> set;
  const QList<QByteArray> lines = output.split('\n');
  // Starting at 1 skips the heading: "Email\r\na@b\r\n" gives {a@b}, the empty piece after the
  // last newline being dropped. Duplicates collapse, so compare output itself to check order or
  // repeats.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) set.insert(QString::fromUtf8(line));
  }
  return set;
}

QString JobResult::summary() const { return status.isEmpty() ? QString() : status.last(); }

// had_tmpdir is kept because qgetenv returns an empty array for both an unset and an empty
// variable.
Scratch::Scratch() : old_tmpdir(qgetenv("TMPDIR")), had_tmpdir(qEnvironmentVariableIsSet("TMPDIR")) {
  QDir().mkpath(path(QStringLiteral("tmp")));
  qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
}

Scratch::~Scratch() {
  if (had_tmpdir)
    qputenv("TMPDIR", old_tmpdir);
  else
    qunsetenv("TMPDIR");
}

QString Scratch::path(const QString &name) const { return name.isEmpty() ? dir.path() : dir.filePath(name); }

QString Scratch::copy_fixture(const QString &fixture_name, const QString &name) {
  const QString target = path(name);
  // cp does not create missing parent folders.
  QDir().mkpath(QFileInfo(target).absolutePath());
  const int rc = test_support::run_tool(QStringLiteral("cp"), {QStringLiteral("-a"), test_support::fixture(fixture_name), target});
  EXPECT_EQ(rc, 0) << "cannot copy fixture " << fixture_name.toStdString();
  return target;
}

QString Scratch::write(const QString &name, const QByteArray &bytes) {
  EXPECT_TRUE(test_support::write_file(path(name), bytes));
  return path(name);
}

QStringList Scratch::temp_entries() const {
  return QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                     QDir::Name);
}

JobResult run_job(const QStringList &inputs, const QString &output, const std::function<void(const QString &)> &on_status,
                  bool keep_stop_flag, const std::function<void(ExtractThread &)> &configure) {
  JobResult result;
  // The flag is process-wide, so a stop left by an earlier run would reach this one.
  if (!keep_stop_flag) stop_flag.store(0);
  reset_work_folder();
  ExtractThread job(inputs, output);
  if (configure) configure(job);
  QObject::connect(&job, &ExtractThread::sig_status_update, [&](const QString &line) {
    result.status << line;
    if (on_status) on_status(line);
  });
  current_job = &job;
  job.run_job();
  // job is a local, so the global pointer must not outlive it.
  current_job = nullptr;
  release_private_work_folder();
  result.written = job.output_written();
  result.output = test_support::read_file(output);
  return result;
}

// The context points into this object and its lambdas capture this, so a copy would still use the
// original's budget and status.
DirectJob::DirectJob() {
  job.stop = &stop_flag;
  job.status = [this](const QString &line) { status << line; };
  job.add = add_address;
  job.budget = &budget;
  job.work_folder = work_folder_path();
  job.walk_members = [this](const QString &folder, const Item &container) {
    walk_container_folder(folder, container, job);
  };
  job.walks_folder_plainly = walks_folder_plainly;
}

}  // namespace job_test
