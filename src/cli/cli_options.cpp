#include "cli/cli_options.h"

CliOptions parse_cli_options(const QStringList &arguments) {
  CliOptions options;
  bool only_inputs = false;
  bool have_output = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString &arg = arguments[i];
    if (only_inputs || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
      options.inputs << arg;
    } else if (arg == QLatin1String("--")) {
      only_inputs = true;
    } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
      options.quiet = true;
    } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      options.help = true;
    } else if (arg == QLatin1String("--version")) {
      options.version = true;
    } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
      if (i + 1 >= arguments.size()) {
        options.error = QStringLiteral("option %1 needs a file name").arg(arg);
        return options;
      }
      options.output = arguments[++i];
      have_output = true;
    } else {
      options.error = QStringLiteral("unknown option %1").arg(arg);
      return options;
    }
  }
  if (options.help || options.version) return options;
  if (!have_output || options.output.isEmpty())
    options.error = QStringLiteral("no output file given (-o OUTPUT)");
  else if (options.inputs.isEmpty())
    options.error = QStringLiteral("no input given");
  return options;
}

QString cli_usage_text() {
  return QStringLiteral(
      "Usage: corvane-extract [-q] -o OUTPUT INPUT...\n"
      "Harvests e-mail addresses from files and folders into OUTPUT, one job as the window's\n"
      "Extract runs it.\n"
      "\n"
      "  -o, --output OUTPUT  file to write (relative to the current folder): \"Email\" and one\n"
      "                       address per line, CR LF; 0 bytes when nothing was found\n"
      "  -q, --quiet          show nothing but errors\n"
      "  -h, --help           show this text\n"
      "      --version        show the version\n"
      "  INPUT                a file, a folder or a mail-client name such as \"Apple Mail\";\n"
      "                       \"-\" reads inputs from standard input, one per line\n"
      "\n"
      "Status lines go to standard error, the summary line last. Ctrl+C stops the job; what was\n"
      "found so far is still written (a second Ctrl+C ends the program at once). Exit status:\n"
      "0 when OUTPUT was written, 1 when it could not be, 2 for a usage error.\n");
}
