#pragma once
// Starts helper programs from an argument vector, never through a shell, so every
// argument reaches the program exactly as given.
#include <QString>
#include <QStringList>

#include <functional>

// How long a captured tool may run before it and its process group are killed.
inline constexpr int kCapturedToolTimeBoundMs = 120000;

// Creates path anew, for us alone (0600): an existing file there is replaced, a link
// there is not followed. The open descriptor, or -1.
int create_file_anew(const QString &path);

// Runs arguments[0] with the rest as its arguments. Standard input is the null device
// (a tool that asks a question gets end of input); standard output and standard error
// go, as they come, into output_path, created anew. After time_bound_ms the tool and
// its process group are killed and what it wrote stays. False only when the output
// file cannot be created; a program that cannot be started leaves it empty.
bool spawn_to_file(const QStringList &arguments, const QString &output_path,
                   int time_bound_ms = kCapturedToolTimeBoundMs);

// Runs the program with every standard stream on the null device. With wait set, waits
// up to milliseconds and then kills whatever of its process group still runs, so
// nothing writes after the return. show_window has no meaning here. True when started.
bool spawn_and_wait(const QStringList &arguments, bool show_window, bool wait, int milliseconds);

// How a watched run ended.
struct WatchedRun {
  bool started = false;
  // It ended on its own, within the bound and without being given up on.
  bool ended = false;
  // Its exit code when it ended on its own with one; -1 otherwise.
  int exit_code = -1;
};

// Runs the program with every standard stream on the null device until it ends, time_bound_ms
// pass or give_up (asked every few milliseconds while it runs) returns true; then whatever of
// its process group still runs is killed, so nothing it started writes after the return.
WatchedRun run_watched(const QStringList &arguments, int time_bound_ms, const std::function<bool()> &give_up);

// The vector as one command line, arguments with blanks or quotes in double quotes;
// for log lines only.
QString command_line_text(const QStringList &arguments);
