/*
 * Turns the argument list into a CliOptions in one left-to-right pass, then checks that the
 * options fit together. Each argument is first sorted into input or option, and an option is split
 * from a value written onto it before its name is compared. A bad option stops the pass at once
 * with error set, so the fields then hold only what came before it. When an option is repeated the
 * last value wins, while inputs add up in the order given.
 */
#include "cli/cli_options.h"

#include <optional>

CliOptions parse_cli_options(const QStringList &arguments) {
  CliOptions options;
  bool only_inputs = false;
  bool have_output = false;
  // Index 0 is the program name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString &arg = arguments[i];
    // A lone "-" counts as an input although it starts with a dash, and after "--" even "-q" does.
    if (only_inputs || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
      options.inputs << arg;
      continue;
    }
    // A value may be written onto its option, as other tools take it: "-j4", "-oout.txt",
    // "--jobs=4", "--output=out.txt". A flag written so is not one.
    QString name = arg;
    std::optional<QString> attached;
    // For "--jobs=4" the sign is at index 6, giving "--jobs" and "4". In "--=x" it is at 2,
    // leaving no name, so the argument stays whole and ends as an unknown option.
    if (const qsizetype equals = arg.indexOf(QLatin1Char('=')); arg.startsWith(QLatin1String("--")) && equals > 2) {
      name = arg.left(equals);
      attached = arg.mid(equals + 1);
    } else if (arg.size() > 2 && (arg.startsWith(QLatin1String("-j")) || arg.startsWith(QLatin1String("-o")))) {
      // "-j4" gives "-j" and "4". The short form has no equals sign, so "-j=4" gives the value
      // "=4", which is refused as not a number.
      name = arg.left(2);
      attached = arg.mid(2);
    }
    // The option's value: written onto it, or the next argument, taken as it is.
    auto value = [&]() -> std::optional<QString> {
      if (attached) return attached;
      // Moves the loop's own index on, so the value is not read again as an argument. It is taken
      // even if it looks like an option: "-o -q" names a file "-q".
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // Keeps "--quiet=1" from passing as "--quiet": with a value attached it matches no flag and is
    // reported as unknown.
    const bool flag = !attached;
    if (flag && arg == QLatin1String("--")) {
      only_inputs = true;
    } else if (flag && (arg == QLatin1String("-q") || arg == QLatin1String("--quiet"))) {
      options.quiet = true;
    } else if (flag && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
      options.help = true;
    } else if (flag && arg == QLatin1String("--version")) {
      options.version = true;
    } else if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
      const std::optional<QString> file = value();
      // Only a missing value fails here; an empty one is caught by the checks after the loop.
      if (!file) {
        options.error = QStringLiteral("option %1 needs a file name").arg(name);
        return options;
      }
      options.output = *file;
      have_output = true;
    } else if (name == QLatin1String("--report")) {
      const std::optional<QString> file = value();
      // An empty name is refused here because an empty report field means that no report was asked
      // for.
      if (!file || file->isEmpty()) {
        options.error = QStringLiteral("option %1 needs a file name").arg(name);
        return options;
      }
      options.report = *file;
    } else if (name == QLatin1String("-j") || name == QLatin1String("--jobs")) {
      const std::optional<QString> given = value();
      bool number = false;
      const int count = given ? given->toInt(&number) : 0;
      // number is false for a missing value, for text and for a number too large for int. A typed
      // 0 is refused too, since jobs uses 0 to mean one worker per core.
      if (!number || count < 1 || count > 256) {
        options.error = QStringLiteral("option %1 needs a number of workers from 1 to 256").arg(name);
        return options;
      }
      options.jobs = count;
    } else if (flag && arg == QLatin1String("--merge")) {
      options.merge = true;
    } else {
      options.error = QStringLiteral("unknown option %1").arg(arg);
      return options;
    }
  }
  // Lets "--help" stand without an output or input. An unknown option before it has already ended
  // the pass, so "--bogus --help" is an error, while main shows the help for "--help --bogus"
  // because it tests help before error.
  if (options.help || options.version) return options;
  // Only the first failing check is reported.
  if (!have_output || options.output.isEmpty())
    options.error = QStringLiteral("no output file given (-o OUTPUT)");
  else if (options.inputs.isEmpty())
    options.error = QStringLiteral("no input given");
  else if (options.merge && !options.report.isEmpty())
    options.error = QStringLiteral("--report goes with a job, not with --merge");
  else if (options.output == QLatin1String("-") && options.report == QLatin1String("-"))
    options.error = QStringLiteral("the output and the report cannot both go to standard output");
  return options;
}

// Written by hand apart from the parser, so a changed option must be edited here as well, and in
// the short usage line that usage_error prints.
QString cli_usage_text() {
  return QStringLiteral(
      "Usage: corvane-extract [-q] [-j N] [--report FILE] -o OUTPUT INPUT...\n"
      "       corvane-extract --merge -o OUTPUT FILE...\n"
      "Harvests e-mail addresses from files and folders into OUTPUT, one job as the window's\n"
      "Extract runs it.\n"
      "\n"
      "  -o, --output OUTPUT  file to write (relative to the current folder): \"Email\" and one\n"
      "                       address per line, CR LF; 0 bytes when nothing was found;\n"
      "                       \"-\" writes the same bytes to standard output\n"
      "      --report FILE    also write where each address came from, as CSV:\n"
      "                       address,occurrences,files,first_seen_in (a path inside a container\n"
      "                       reads backup.tar.gz!/docs/report.docx); \"-\" writes it to\n"
      "                       standard output; it may be neither an input nor OUTPUT\n"
      "  -j, --jobs N         read N files at once (default: one per processor core); the output\n"
      "                       is the same for any N\n"
      "      --merge          join OUTPUT files of jobs that each ran over part of the inputs,\n"
      "                       in the order given, into the OUTPUT one job over all would write\n"
      "  -q, --quiet          show nothing but errors\n"
      "  -h, --help           show this text\n"
      "      --version        show the version\n"
      "  INPUT                a file, a folder or a mail-client name such as \"Apple Mail\";\n"
      "                       \"-\" reads inputs from standard input, one per line\n"
      "A value may also be written onto its option: -j4, --jobs=4, -oFILE, --output=FILE.\n"
      "\n"
      "Status lines go to standard error, the summary line last. Ctrl+C stops the job; what was\n"
      "found so far is still written (a second Ctrl+C ends the program at once). Exit status:\n"
      "0 when OUTPUT was written, 1 when it could not be, 2 for a usage error.\n"
      "\n"
      "Examples:\n"
      "  corvane-extract -o addresses.txt ~/Documents ~/Mail/archive.zip\n"
      "  corvane-extract --report sources.csv -o addresses.txt \"Mozilla Thunderbird\"\n"
      "  find ~/exports -name '*.eml' | corvane-extract -q -o - - | sort\n"
      "  corvane-extract --merge -o all.txt part1.txt part2.txt\n");
}
