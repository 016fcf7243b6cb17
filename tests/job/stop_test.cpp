// Stop ends the job within seconds in every stage, and the output is still written with what
// was found before. Each input keeps its stage busy for minutes if nothing stops it.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "convert/builtin_converters.h"
#include "convert/pdf_page_reader.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "support/test_support.h"
#include "support/zero_zip.h"

using job_test::JobResult;
using job_test::Scratch;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a stopped stage ends within a second or two, an unstopped one takes minutes.
constexpr auto stop_bound = std::chrono::seconds(10);

// A helper program that never ends: it notes its process id and sleeps.
QString endless_helper(const Scratch &scratch, const QString &name) {
  const QString folder = scratch.path(QStringLiteral("helpers"));
  QDir().mkpath(folder);
  const QString tool = folder + QLatin1Char('/') + name;
  const QString script = QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(scratch.path(QStringLiteral("helper.pid")));
  EXPECT_TRUE(test_support::write_file(tool, script.toUtf8()));
  QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return folder;
}

struct StoppedJob {
  JobResult result;
  Clock::duration stop_to_end{};
  bool stopped = false;
};

// Runs the job; once a status line names busy_name and ready() holds, stops it (from another
// thread, as the window's Stop does) and measures how long the job takes from there to its end.
StoppedJob run_and_stop(const QStringList &inputs, const QString &output, const QString &busy_name,
                        const std::function<bool()> &ready, const std::function<void(ExtractThread &)> &configure = {}) {
  StoppedJob stopped;
  std::atomic<bool> busy{false};
  std::atomic<Clock::rep> stop_at{0};
  std::thread stopper([&] {
    const auto give_up = Clock::now() + std::chrono::seconds(120);
    while (!(busy.load() && ready()) && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Well inside the busy stage.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop_at.store(Clock::now().time_since_epoch().count());
    stop_flag.store(1);
  });
  stopped.result = job_test::run_job(
      inputs, output,
      [&](const QString &line) {
        if (line.startsWith(QLatin1String("Processing file: ")) && line.contains(busy_name)) busy.store(true);
      },
      false, configure);
  const auto end = Clock::now();
  stopper.join();
  stopped.stopped = stop_at.load() != 0;
  stopped.stop_to_end = end - Clock::time_point(Clock::duration(stop_at.load()));
  stop_flag.store(0);
  return stopped;
}

class StopDuring : public ::testing::Test {
 protected:
  void SetUp() override {
    first = scratch.write(QStringLiteral("first.txt"), "anna.keller@harbourview.org\n");
  }
  void expect_ended_soon_and_written(const StoppedJob &job) {
    ASSERT_TRUE(job.stopped);
    EXPECT_LT(job.stop_to_end, stop_bound) << job.result.status.join('\n').toStdString();
    EXPECT_TRUE(job.result.written);
    EXPECT_TRUE(job.result.addresses().contains(QStringLiteral("anna.keller@harbourview.org")));
    EXPECT_TRUE(job.result.summary().contains(QStringLiteral(" addresses found in "))) << job.result.summary().toStdString();
  }
  // Nothing unpacked or converted is left once the job has ended: no extraction folder, an empty
  // work folder.
  void expect_temporary_folder_clean() {
    EXPECT_EQ(scratch.temp_entries(), QStringList{QStringLiteral("jyqtmp")});
    EXPECT_TRUE(QDir(scratch.path(QStringLiteral("tmp/jyqtmp"))).isEmpty());
  }

  Scratch scratch;
  QString first;
};

TEST_F(StopDuring, UnpackingAZipBomb) {
  const QString bomb = scratch.path(QStringLiteral("bomb.zip"));
  ASSERT_TRUE(test_support::write_zero_zip(bomb, "zeros.bin", uint64_t(10) << 30));
  const StoppedJob job = run_and_stop({first, bomb}, scratch.path(QStringLiteral("out.txt")), QStringLiteral("bomb.zip"),
                                      [] { return true; },
                                      [](ExtractThread &thread) { thread.unpack_budget_limit = int64_t(16) << 30; });
  expect_ended_soon_and_written(job);
  EXPECT_TRUE(job.result.status.filter(QStringLiteral("Unpack limit")).isEmpty());
  expect_temporary_folder_clean();
}

TEST_F(StopDuring, DecompressingAGzipBomb) {
  const QString bomb = scratch.path(QStringLiteral("bomb.bin.gz"));
  ASSERT_TRUE(test_support::write_zero_gzip(bomb, uint64_t(10) << 30));
  const StoppedJob job = run_and_stop({first, bomb}, scratch.path(QStringLiteral("out.txt")),
                                      QStringLiteral("bomb.bin.gz"), [] { return true; },
                                      [](ExtractThread &thread) { thread.unpack_budget_limit = int64_t(16) << 30; });
  expect_ended_soon_and_written(job);
  expect_temporary_folder_clean();
}

TEST_F(StopDuring, AHelperProgramKillsIt) {
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(endless_helper(scratch, QStringLiteral("catdoc"))) + ':' + old_path);
  const QString doc = scratch.write(QStringLiteral("letter.doc"), "not really a document, but the helper never looks");
  const QString pid_file = scratch.path(QStringLiteral("helper.pid"));
  const StoppedJob job = run_and_stop({first, doc}, scratch.path(QStringLiteral("out.txt")), QStringLiteral("letter.doc"),
                                      [&] { return !test_support::read_file(pid_file).trimmed().isEmpty(); });
  qputenv("PATH", old_path);
  expect_ended_soon_and_written(job);
  const pid_t helper = pid_t(test_support::read_file(pid_file).trimmed().toInt());
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(test_support::process_ended(helper));
  expect_temporary_folder_clean();
}

TEST_F(StopDuring, PdfPages) {
  const QString pdf = scratch.copy_fixture(QStringLiteral("stop/slow_pages.pdf"), QStringLiteral("slow_pages.pdf"));
  const StoppedJob job = run_and_stop({first, pdf}, scratch.path(QStringLiteral("out.txt")), QStringLiteral("slow_pages.pdf"),
                                      [] { return true; });
  expect_ended_soon_and_written(job);
  // Stopped by the user: no line about a cut text.
  EXPECT_TRUE(job.result.status.filter(QStringLiteral("Text cut short")).isEmpty());
  expect_temporary_folder_clean();
}

TEST_F(StopDuring, OnePdfPageThatDrawsForSeconds) {
  // The library cannot be interrupted inside a page: the job stops waiting for it.
  const QString pdf = scratch.copy_fixture(QStringLiteral("stop/long_page.pdf"), QStringLiteral("long_page.pdf"));
  const StoppedJob job = run_and_stop({first, pdf}, scratch.path(QStringLiteral("out.txt")), QStringLiteral("long_page.pdf"),
                                      [] { return true; });
  expect_ended_soon_and_written(job);
  EXPECT_LT(job.stop_to_end, std::chrono::seconds(2));
  EXPECT_TRUE(job.result.status.filter(QStringLiteral("Text cut short")).isEmpty());
  expect_temporary_folder_clean();
  // The page left behind ends on its own; nothing of it may outlive the test. Under
  // AddressSanitizer the library's allocations make the page take some 90 s instead of 6.
  const auto give_up = Clock::now() + std::chrono::seconds(300);
  while (pdf_pages_still_read() > 0 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pdf_pages_still_read(), 0);
}

}  // namespace
