#pragma once
// Command line of corvane-extract.
#include <QString>
#include <QStringList>

struct CliOptions {
  bool quiet = false;
  bool help = false;
  bool version = false;
  QString output;
  // As given; "-" stands for the lines of standard input.
  QStringList inputs;
  // Empty when the command line is usable.
  QString error;
};

CliOptions parse_cli_options(const QStringList &arguments);
QString cli_usage_text();
inline constexpr const char *cli_version_text = "corvane-extract 16";
