// corvane-extract: the extraction job without a window.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/status_printer.h"
#include "convert/file_dispatch.h"
#include "job/private_folders.h"
#include "job/job_context.h"
#include "job/output_file.h"
#include "sources/mail_store_locations.h"

namespace {

// Ctrl+C acts as Stop: the job ends at its next check and still writes what it found.
// A second Ctrl+C ends the program at once.
void request_stop(int) { stop_flag.store(1, std::memory_order_relaxed); }

void install_stop_handler() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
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
  QFile out(output);
  const bool opened = output == QLatin1String("-")
                          ? out.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
                          : open_output_anew(out);
  if (!opened) {
    std::fprintf(stderr, "Cannot write to file %s: %s\n", output.toLocal8Bit().constData(),
                 out.errorString().toLocal8Bit().constData());
    return 1;
  }
  if (write_address_list(out, merged, &error)) return 0;
  std::fprintf(stderr, "Cannot write to file %s: %s\n", output.toLocal8Bit().constData(), error.toLocal8Bit().constData());
  return 1;
}

int usage_error(const QString &message) {
  std::fprintf(stderr, "corvane-extract: %s\n", message.toLocal8Bit().constData());
  std::fputs("Usage: corvane-extract [-q] [-j N] [--report FILE] -o OUTPUT INPUT...  (--help for more)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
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
  for (const QString &input : inputs) {
    if (QFileInfo(input).absoluteFilePath().compare(output, Qt::CaseInsensitive) == 0)
      return usage_error(QStringLiteral("Wrong output filename: %1 is also an input").arg(options.output));
  }
  if (options.merge) return merge_outputs(inputs, output);

  stop_flag.store(0);
  reset_work_folder();
  install_stop_handler();

  StatusPrinter printer(stderr, isatty(STDERR_FILENO) == 1, options.quiet);
  ExtractThread job(inputs, output);
  if (to_standard_output) job.output_descriptor = STDOUT_FILENO;
  if (options.jobs > 0) job.workers = options.jobs;
  job.collect_sources = !options.report.isEmpty();
  job.status_by_logical_path = true;
  current_job = &job;
  QObject::connect(&job, &ExtractThread::sig_status_update, &app,
                   [&printer](const QString &line) { printer.show(line); });
  QObject::connect(&job, &QThread::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  job.start();
  app.exec();
  job.wait();
  printer.finish();
  current_job = nullptr;
  reset_work_folder();
  if (!job.output_written()) return 1;
  if (!options.report.isEmpty()) {
    QString error;
    const auto found = job.found_sources();
    if (!found || !found->write_report(options.report, &error)) {
      std::fprintf(stderr, "Cannot write to file %s: %s\n", options.report.toLocal8Bit().constData(),
                   error.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
