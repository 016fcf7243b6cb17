#pragma once
// Starts helper programs from an argument vector, never through a shell, so every
// argument reaches the program exactly as given. Every run is bounded in time, memory
// and output, and tells how it ended.
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

// How long a captured tool may run before it and its process group are killed.
inline constexpr int kCapturedToolTimeBoundMs = 120000;
inline constexpr uint64_t kHelperMemoryBound = uint64_t{1} << 30;
inline constexpr uint64_t kHelperOutputBound = uint64_t{256} << 20;

// Set in the program before it starts, inherited by whatever it starts in turn.
struct HelperBounds {
  // Its address space (RLIMIT_AS): an allocation past this fails inside the program.
  uint64_t memory_bytes = kHelperMemoryBound;
  // Its captured output is cut here and the program stopped. Any file it writes itself
  // is bounded the same way (RLIMIT_FSIZE); a write past the bound fails with EFBIG
  // instead of killing it, so it stops writing and what it wrote stays.
  uint64_t output_bytes = kHelperOutputBound;
};

enum class HelperEnd {
  finished,        // it ended on its own (exit_status or signal says how)
  not_started,     // the program could not be started (missing, not executable)
  no_output_file,  // the output file could not be created, so nothing was run
  time_bound,      // still running at the time bound: killed with its process group
  memory_bound,    // it failed after its address space had come close to the memory bound
  output_cut,      // its output reached the output bound: cut there, the program killed
  left_running,    // started and not waited for
  stopped,         // a stop was requested (or the caller gave up) while it ran: killed with its process group
};

struct HelperRun {
  HelperEnd end = HelperEnd::not_started;
  int time_bound_ms = 0;
  HelperBounds bounds;
  // When it ended on its own: its exit status, or the signal that ended it (else 0).
  int exit_status = -1;
  int signal = 0;
  // Bytes written into the output file.
  uint64_t output_bytes = 0;
  // The largest address space it was seen to have.
  uint64_t peak_memory_bytes = 0;

  bool started() const { return end != HelperEnd::not_started && end != HelperEnd::no_output_file; }
};

// Why a bound stopped the run, for a status line ("memory limit of 1 GiB reached");
// empty when no bound did.
QString helper_stop_reason(const HelperRun &run);

// Creates path anew, for us alone (0600): an existing file there is replaced, a link
// there is not followed. The open descriptor, or -1.
int create_file_anew(const QString &path);

// Runs arguments[0] with the rest as its arguments. Standard input is the null device
// (a tool that asks a question gets end of input); standard output and standard error
// go, as they come, into output_path, created anew. After time_bound_ms the tool and
// its process group are killed and what it wrote stays. A program that cannot be
// started leaves the file empty; when the file cannot be created nothing runs. A nonzero
// stop request kills it the same way within a few hundredths of a second.
HelperRun spawn_to_file(const QStringList &arguments, const QString &output_path,
                        int time_bound_ms = kCapturedToolTimeBoundMs, const HelperBounds &bounds = {},
                        const std::atomic<int> *stop = nullptr);

// Runs the program with every standard stream on the null device. With wait set, waits
// up to milliseconds and then kills whatever of its process group still runs, so
// nothing writes after the return; give_up, when given, is asked every few milliseconds
// while it runs and ends the wait the same way when it answers true. show_window has no
// meaning here.
HelperRun spawn_and_wait(const QStringList &arguments, bool show_window, bool wait, int milliseconds,
                         const HelperBounds &bounds = {}, const std::function<bool()> &give_up = {});

// Kills every helper program this process has started and not yet collected, each with its
// process group: for a program that ends at once. Safe to call from any thread.
void end_running_helpers();

// The vector as one command line, arguments with blanks or quotes in double quotes;
// for log lines only.
QString command_line_text(const QStringList &arguments);
