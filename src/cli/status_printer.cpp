/*
 * Sorts each status line by its text and prints it accordingly. On a terminal, progress lines
 * overwrite one another on one row, and progress_standing remembers that such a row must be erased
 * before a lasting line or at the end.
 */
#include "cli/status_printer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QRegularExpression>

StatusKind status_kind_of(const QString &line) {
  if (line.startsWith(QLatin1String("Processing file: ")) || line.startsWith(QLatin1String("Processing folder: ")))
    return StatusKind::progress;
  // A summary worded differently would count as a problem and be shown even when quiet.
  static const QRegularExpression summary(
      QStringLiteral("^\\d+ addresses found in \\d+ files\\. Time used: \\d+\\.\\d seconds$"));
  if (summary.match(line).hasMatch()) return StatusKind::summary;
  return StatusKind::problem;
}

StatusPrinter::StatusPrinter(FILE *stream_, bool on_terminal_, bool quiet_)
    : stream(stream_), on_terminal(on_terminal_), quiet(quiet_) {}

int StatusPrinter::terminal_columns() const {
  winsize size {};
  // show subtracts one column, so a width of 1 would leave no text; 80 columns give 79 characters.
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

void StatusPrinter::show(const QString &line) {
  const StatusKind kind = status_kind_of(line);
  if (quiet && kind != StatusKind::problem) return;
  if (on_terminal && kind == StatusKind::progress) {
    // Kept within one row, or the carriage return would no longer reach its start.
    const QString shown = line.left(terminal_columns() - 1);
    // The escape sequence erases what a longer earlier line left to the right.
    std::fprintf(stream, "\r%s\x1b[K", shown.toLocal8Bit().constData());
    progress_standing = true;
  } else {
    finish();
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
  }
  std::fflush(stream);
}

void StatusPrinter::finish() {
  if (!progress_standing) return;
  std::fputs("\r\x1b[K", stream);
  std::fflush(stream);
  progress_standing = false;
}
