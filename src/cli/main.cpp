// corvane-extract: the extraction job without a window.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/cli_options.h"
#include "cli/status_printer.h"
#include "convert/builtin_converters.h"
#include "convert/extraction_folders.h"
#include "convert/file_dispatch.h"
#include "job/job_context.h"
#include "job/output_file.h"
#include "job/private_folders.h"
#include "platform/process_runner.h"
#include "sources/mail_store_locations.h"

namespace {

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Set once a signal is ending the program: the job it stops must not then end the program
// normally (exit status 0) before the signal itself does.
std::atomic<bool> ending_at_once{false};

// Ends the program now, leaving nothing of ours running or on disk: helper programs killed
// with their process groups, extraction folders and the work folder removed. Then the signal
// ends the program as it would have without us.
[[noreturn]] void end_at_once(int signal_number) {
  ending_at_once.store(true);
  stop_flag.store(1);
  end_running_helpers();
  remove_held_extraction_folders();
  remove_private_work_folder();
  // A file the job was writing as the first removal passed is caught by a second one.
  remove_held_extraction_folders();
  std::signal(signal_number, SIG_DFL);
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  std::_Exit(128 + signal_number);
}

// The ending signals are blocked in every thread (set before any thread starts) and taken
// here one at a time, outside any signal handler, so the cleanup may do what it must.
// Ctrl+C acts as Stop: the job ends at its next check and still writes what it found.
// A second Ctrl+C, or SIGTERM or SIGHUP at any time, ends the program at once.
void watch_ending_signals() {
  std::thread([] {
    const sigset_t set = ending_signals();
    bool stop_requested = false;
    for (;;) {
      int signal_number = 0;
      if (sigwait(&set, &signal_number) != 0) continue;
      if (signal_number == SIGINT && !stop_requested) {
        stop_requested = true;
        stop_flag.store(1, std::memory_order_relaxed);
        continue;
      }
      end_at_once(signal_number);
    }
  }).detach();
}

QStringList expand_standard_input(const QStringList &inputs) {
  QStringList expanded;
  for (const QString &input : inputs) {
    if (input != QLatin1String("-")) {
      expanded << input;
      continue;
    }
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      if (!line.isEmpty()) expanded << line;
    }
  }
  return expanded;
}

// Output files of partial jobs joined into one; exit status as for a job.
int merge_outputs(const QStringList &inputs, const QString &output) {
  AddressSet merged;
  QString error;
  if (!merge_output_files(inputs, merged, &error)) {
    std::fprintf(stderr, "corvane-extract: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  OutputFile out(output);
  const bool opened = output == QLatin1String("-") ? out.open_descriptor(STDOUT_FILENO) : out.open();
  if (!opened) {
    std::fprintf(stderr, "Cannot write to file %s: %s\n", output.toLocal8Bit().constData(),
                 out.error().toLocal8Bit().constData());
    return 1;
  }
  if (write_address_list(out, merged, &error)) return 0;
  std::fprintf(stderr, "Cannot write to file %s: %s\n", output.toLocal8Bit().constData(), error.toLocal8Bit().constData());
  return 1;
}

// The exit status once the job has run: the output written, and the report when asked for.
// The report goes to standard output for "-", as the output does.
int written_and_reported(const ExtractThread &job, const QString &report) {
  if (!job.output_written()) return 1;
  if (report.isEmpty()) return 0;
  QString error;
  const auto found = job.found_sources();
  const bool to_standard_output = report == QLatin1String("-");
  if (found && found->write_report(report, &error, to_standard_output ? STDOUT_FILENO : -1)) return 0;
  std::fprintf(stderr, "Cannot write to file %s: %s\n", report.toLocal8Bit().constData(), error.toLocal8Bit().constData());
  return 1;
}

int usage_error(const QString &message) {
  std::fprintf(stderr, "corvane-extract: %s\n", message.toLocal8Bit().constData());
  std::fputs("Usage: corvane-extract [-q] [-j N] [--report FILE] -o OUTPUT INPUT...  (--help for more)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  // Before any thread exists, so that every thread, the job's included, inherits it.
  const sigset_t ending = ending_signals();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  QCoreApplication app(argc, argv);
  const CliOptions options = parse_cli_options(QCoreApplication::arguments());
  if (options.help) {
    std::fputs(cli_usage_text().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", cli_version_text);
    return 0;
  }
  if (!options.error.isEmpty()) return usage_error(options.error);

  QStringList inputs = expand_standard_input(options.inputs);
  if (inputs.isEmpty()) return usage_error(QStringLiteral("no input given"));
  const bool to_standard_output = options.output == QLatin1String("-");
  if (!options.merge) replace_mail_client_names(inputs);
  const QString output = to_standard_output
                             ? QStringLiteral("-")
                             : QDir::toNativeSeparators(QFileInfo(options.output).absoluteFilePath());
  // The job deletes the output file first, so it must not be one of the inputs.
  if (!to_standard_output && output_is_an_input(output, inputs))
    return usage_error(QStringLiteral("Wrong output filename: %1 is also an input").arg(options.output));
  // The report is written after the output: over an input or over the output it would replace
  // what the user has or what the job just wrote.
  if (!options.report.isEmpty() && options.report != QLatin1String("-")) {
    const QString report = QFileInfo(options.report).absoluteFilePath();
    if (output_is_an_input(report, inputs))
      return usage_error(QStringLiteral("Wrong report filename: %1 is also an input").arg(options.report));
    if (!to_standard_output && output_is_an_input(report, {output}))
      return usage_error(QStringLiteral("the output and the report cannot be the same file"));
  }
  if (options.merge) return merge_outputs(inputs, output);

  stop_flag.store(0);
  watch_ending_signals();
  reset_work_folder();

  StatusPrinter printer(stderr, isatty(STDERR_FILENO) == 1, options.quiet);
  ExtractThread job(inputs, output);
  if (to_standard_output) job.output_descriptor = STDOUT_FILENO;
  if (options.jobs > 0) job.workers = options.jobs;
  job.collect_sources = !options.report.isEmpty();
  job.status_by_logical_path = true;
  job.file_lines = !options.quiet;  // quiet shows no per-file line
  current_job = &job;
  // The job runs on this thread (its workers beside it) and its lines are printed as they
  // come: the job hands them over one at a time, so no event loop is needed to order them.
  QObject::connect(&job, &ExtractThread::sig_status_update, [&printer](const QString &line) { printer.show(line); });
  job.run_job();
  while (ending_at_once.load()) std::this_thread::sleep_for(std::chrono::seconds(1));
  printer.finish();
  current_job = nullptr;
  release_private_work_folder();
  return end_now_if_pages_are_read(written_and_reported(job, options.report));
}
