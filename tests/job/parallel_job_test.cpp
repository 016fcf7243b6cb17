// Several workers, and several jobs in one process: what a job writes is the same as with one
// worker, byte for byte.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "job/job_context.h"
#include "job/job_runner.h"
#include "job/private_folders.h"
#include "support/test_support.h"

namespace {

using job_test::JobResult;
using job_test::Scratch;

// A tree of every kind of file beside many small ones whose addresses overlap, so the order of
// first sight decides the output's order.
QStringList make_mixed_tree(Scratch &scratch) {
  scratch.copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("tree/kinds"));
  for (int i = 0; i < 300; ++i) {
    QByteArray text;
    for (int k = 0; k < 5; ++k) text += QByteArray("person") + QByteArray::number((i * 7 + k * 13) % 400) + "@harbourview.org\n";
    scratch.write(QStringLiteral("tree/many/%1/f%2.txt").arg(i % 10).arg(i), text);
  }
  const QString chosen = scratch.copy_fixture(QStringLiteral("job/kinds/outer.zip"), QStringLiteral("chosen.zip"));
  return {scratch.path(QStringLiteral("tree")), chosen, scratch.path(QStringLiteral("tree/kinds/plain.txt"))};
}

TEST(ParallelJob, OutputIsTheSameForAnyNumberOfWorkers) {
  Scratch scratch;
  const QStringList inputs = make_mixed_tree(scratch);
  QByteArray first;
  QString first_files;
  for (int workers : {1, 2, 8}) {
    const JobResult r = job_test::run_job(inputs, scratch.path(QStringLiteral("out%1.txt").arg(workers)), {}, false,
                                          [workers](ExtractThread &job) { job.workers = workers; });
    ASSERT_TRUE(r.written);
    const QString files = r.summary().section(QLatin1Char(' '), 0, 4);  // "N addresses found in M"
    if (workers == 1) {
      first = r.output;
      first_files = files;
      EXPECT_GT(r.addresses().size(), 400);
      continue;
    }
    EXPECT_EQ(r.output, first) << workers << " workers";
    EXPECT_EQ(files, first_files) << workers << " workers";
    // Status lines arrive whole, one at a time.
    for (const QString &line : r.status) EXPECT_FALSE(line.contains(QLatin1Char('\n')));
  }
}

// A file of several chunks is scanned by the other workers as well; the output and the progress
// lines stay those of one worker.
TEST(ParallelJob, OneLargeFileOnSeveralWorkersGivesWhatOneGives) {
  Scratch scratch;
  QByteArray text;
  for (int i = 0; text.size() < (40 << 20); ++i) {
    text += "Minutes of the meeting, sent to person" + QByteArray::number(i % 50000) + "@harbourview.org and ";
    text += "clerk" + QByteArray::number(i % 7) + "@harbourview.org\n";
    if (i % 1000 == 0) text += QByteArray(4000, '~');
  }
  const QString large = scratch.write(QStringLiteral("large.txt"), text);
  const QString small = scratch.write(QStringLiteral("after.txt"), "late.comer@harbourview.org\n");
  QByteArray first;
  QStringList first_progress;
  for (int workers : {1, 3}) {
    const JobResult r = job_test::run_job({large, small}, scratch.path(QStringLiteral("out%1.txt").arg(workers)), {},
                                          false, [workers](ExtractThread &job) { job.workers = workers; });
    ASSERT_TRUE(r.written);
    QStringList progress;
    for (const QString &line : r.status)
      if (line.contains(QStringLiteral("% of "))) progress << line;
    if (workers == 1) {
      first = r.output;
      first_progress = progress;
      EXPECT_EQ(r.addresses().size(), 50008);
      EXPECT_FALSE(progress.isEmpty());
      continue;
    }
    EXPECT_EQ(r.output, first);
    EXPECT_EQ(progress, first_progress);
  }
}

TEST(ParallelJob, TwoJobsRunAtOnceInOneProcessAndStopAlone) {
  Scratch scratch;
  const QStringList inputs = make_mixed_tree(scratch);
  const JobResult alone = job_test::run_job(inputs, scratch.path(QStringLiteral("alone.txt")));
  stop_flag.store(0);
  reset_work_folder();

  // Jobs of one worker as well: they convert the same documents under the same names at once.
  std::atomic<int> own_stop{0};
  std::vector<std::unique_ptr<ExtractThread>> running;
  for (int workers : {2, 2, 1, 1, 1}) {
    running.push_back(std::make_unique<ExtractThread>(inputs, scratch.path(QStringLiteral("job%1.txt").arg(running.size()))));
    running.back()->workers = workers;
  }
  ExtractThread stopped(inputs, scratch.path(QStringLiteral("stopped.txt")));
  stopped.stop_request = &own_stop;
  own_stop.store(1);  // this one is stopped before it starts; the others must not notice
  for (auto &job : running) job->start();
  stopped.start();
  for (auto &job : running) ASSERT_TRUE(job->wait(60000));
  ASSERT_TRUE(stopped.wait(60000));
  for (size_t i = 0; i < running.size(); ++i)
    EXPECT_EQ(test_support::read_file(scratch.path(QStringLiteral("job%1.txt").arg(i))), alone.output) << "job " << i;
  EXPECT_TRUE(stopped.output_written());
  EXPECT_EQ(test_support::read_file(scratch.path(QStringLiteral("stopped.txt"))), QByteArray());
  // Each worker's own work folder goes with its job.
  EXPECT_EQ(QDir(work_folder_path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

}  // namespace
