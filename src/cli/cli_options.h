#pragma once
// Command line of corvane-extract.
#include <QString>
#include <QStringList>

struct CliOptions {
  bool quiet = false;
  bool help = false;
  bool version = false;
  // "-" for standard output.
  QString output;
  // Where the sources report goes; empty for none.
  QString report;
  // Workers; 0 for one per core.
  int jobs = 0;
  // Join the output files given as inputs instead of running a job.
  bool merge = false;
  // As given; "-" stands for the lines of standard input.
  QStringList inputs;
  // Empty when the command line is usable.
  QString error;
};

CliOptions parse_cli_options(const QStringList &arguments);
QString cli_usage_text();
inline constexpr const char *cli_version_text = "corvane-extract 16";
