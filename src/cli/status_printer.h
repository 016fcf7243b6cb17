#pragma once
// Shows the job's status lines on standard error.
#include <QString>
#include <cstdio>

class StatusPrinter {
 public:
  // on_terminal: progress lines overwrite each other in place; quiet: only problems are shown.
  StatusPrinter(FILE *stream, bool on_terminal, bool quiet);
  void show(const QString &line);
  // Clears a progress line still standing on the terminal.
  void finish();

 private:
  FILE *stream;
  bool on_terminal;
  bool quiet;
  bool progress_standing = false;
  int terminal_columns() const;
};

// Per-file and progress lines ("Processing file: ..."), the summary, or anything else (a problem).
enum class StatusKind { progress, summary, problem };
StatusKind status_kind_of(const QString &line);
