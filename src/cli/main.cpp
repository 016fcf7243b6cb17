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

int usage_error(const QString &message) {
  std::fprintf(stderr, "corvane-extract: %s\n", message.toLocal8Bit().constData());
  std::fputs("Usage: corvane-extract [-q] -o OUTPUT INPUT...  (--help for more)\n", stderr);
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
  replace_mail_client_names(inputs);
  const QString output = QDir::toNativeSeparators(QFileInfo(options.output).absoluteFilePath());
  // The job deletes the output file first, so it must not be one of the inputs.
  for (const QString &input : inputs) {
    if (QFileInfo(input).absoluteFilePath().compare(output, Qt::CaseInsensitive) == 0)
      return usage_error(QStringLiteral("Wrong output filename: %1 is also an input").arg(options.output));
  }

  stop_flag.store(0);
  reset_work_folder();
  install_stop_handler();

  StatusPrinter printer(stderr, isatty(STDERR_FILENO) == 1, options.quiet);
  ExtractThread job(inputs, output);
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
  return job.output_written() ? 0 : 1;
}
