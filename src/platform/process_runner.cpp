#include "platform/process_runner.h"

#include "util/file_io.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

bool stop_requested(const std::atomic<int> *stop) { return stop && stop->load(std::memory_order_relaxed) != 0; }

// Every helper started and not yet collected (its pid is its process group's id), so a
// program ending at once can kill them all. A pid leaves before it is collected, so it is
// never reused while listed.
std::mutex running_lock;
std::vector<pid_t> running;

void note_running(pid_t pid) {
  std::lock_guard<std::mutex> hold(running_lock);
  running.push_back(pid);
}

void note_ended(pid_t pid) {
  std::lock_guard<std::mutex> hold(running_lock);
  std::erase(running, pid);
}

// The vector as NUL-terminated strings that live as long as this object.
class ArgumentVector {
 public:
  explicit ArgumentVector(const QStringList &arguments) {
    for (const QString &argument : arguments) storage_.push_back(argument.toStdString());
    for (std::string &text : storage_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char *const *get() { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char *> pointers_;
};

// The file a program name stands for, found the way a shell's PATH search finds it:
// a name with a '/' is taken as it is. Empty when there is no such program.
std::string program_file(const std::string &name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const char *search = std::getenv("PATH");
  std::string folders = search ? search : "/bin:/usr/bin";
  size_t from = 0;
  for (;;) {
    const size_t colon = folders.find(':', from);
    std::string folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string::npos) return {};
    from = colon + 1;
  }
}

// A bound to set with setrlimit; never above the hard limit we were given. 0 sets none.
void lower_limit(int resource, uint64_t bound) {
  if (bound == 0) return;
  rlimit current{};
  if (getrlimit(resource, &current) != 0) return;
  rlim_t value = static_cast<rlim_t>(bound);
  if (current.rlim_max != RLIM_INFINITY && current.rlim_max < value) value = current.rlim_max;
  const rlimit wanted{value, value};
  setrlimit(resource, &wanted);
}

// Everything the child needs, prepared before vfork: after it only async-signal-safe calls
// are made, since other threads of ours may hold locks and the child shares our memory.
struct ChildPlan {
  const char *program;
  char *const *argv;
  int input;
  int output;
  int error_report;  // close-on-exec pipe: an errno arrives on it when exec fails
  HelperBounds bounds;
};

// Runs in the child of vfork, on our memory, with every signal blocked: nothing in it may
// change what we hold, and signals are let in only once none of our handlers is left.
[[noreturn]] void become_program(const ChildPlan &plan) {
  // Its own process group, so it can be killed with everything it starts.
  setpgid(0, 0);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) sigaction(number, &action, nullptr);
  // A write past the file-size bound fails instead of killing the program.
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  dup2(plan.input, 0);
  dup2(plan.output, 1);
  dup2(plan.output, 2);
  int report = plan.error_report;
  if (report != 3) report = dup3(report, 3, O_CLOEXEC) == 3 ? 3 : -1;
  if (close_range(4, ~0U, 0) != 0) {
    for (int fd = 4; fd < 65536; ++fd) close(fd);
  }

  // Last: a sanitizer's run-time in this process may still need address space until exec.
  lower_limit(RLIMIT_AS, plan.bounds.memory_bytes);
  lower_limit(RLIMIT_FSIZE, plan.bounds.output_bytes);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  execve(plan.program, plan.argv, environ);
  const int error = errno;
  if (report >= 0) syscall(SYS_write, report, &error, sizeof error);
  _exit(127);
}

// Starts the program with the given standard input and output (standard error joins the
// output). The child's pid, or -1 when the program could not be started.
pid_t start_program(const QStringList &arguments, int input, int output, const HelperBounds &bounds) {
  if (arguments.isEmpty() || arguments.first().isEmpty()) return -1;
  ArgumentVector argv(arguments);
  const std::string program = program_file(argv.get()[0]);
  if (program.empty()) return -1;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const ChildPlan plan{program.c_str(), argv.get(), input, output, report[1], bounds};
  // vfork: the child borrows our memory until exec instead of copying our page tables, which
  // in a process of this size takes milliseconds and holds up every other thread meanwhile.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = vfork();
  if (pid == 0) become_program(plan);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  // Here too, so the group exists before anyone can try to kill it (the child may not have
  // run yet); fails harmlessly once the child has made it or started the program.
  setpgid(pid, pid);
  note_running(pid);
  // End of file: exec closed the pipe, the program runs. An errno: exec failed.
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    note_ended(pid);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The largest address space the running process has had (VmPeak); 0 once it has ended.
uint64_t address_space_peak(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char *line = std::strstr(text, "\nVmPeak:");
  return line ? std::strtoull(line + 8, nullptr, 10) * 1024 : 0;
}

// A started program, watched until it ends or is killed.
class RunningProgram {
 public:
  explicit RunningProgram(pid_t pid) : pid_(pid) {}
  RunningProgram(const RunningProgram &) = delete;
  RunningProgram &operator=(const RunningProgram &) = delete;

  // Notes how large it has grown. Called often: an allocation past the memory bound
  // fails, and the peak seen before it ends is what tells that apart from other failures.
  void look() { peak_ = std::max(peak_, address_space_peak(pid_)); }

  // True once it has ended; it is left unreaped so its pid (its group's id) cannot be
  // reused before the group is killed.
  bool has_ended() {
    if (ended_) return true;
    look();
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno != EINTR) return ended_ = true;
    }
    if (info.si_pid != pid_) return false;
    if (info.si_code == CLD_EXITED)
      exit_status_ = info.si_status;
    else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
      signal_ = info.si_status;
    return ended_ = true;
  }

  // Woken as the program ends (through a pidfd; without one, by looking every 5 ms), and
  // every 5 ms to ask give_up: most helpers end within milliseconds, so the wait must not round
  // each run up to the next look.
  void wait_until_ended(Clock::time_point deadline, const std::function<bool()> &give_up) {
#ifdef SYS_pidfd_open
    const int ending = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#else
    const int ending = -1;
#endif
    while (!has_ended() && Clock::now() < deadline) {
      if (give_up && give_up()) {
        stopped_ = true;
        break;
      }
      if (ending >= 0) {
        pollfd ended{ending, POLLIN, 0};
        poll(&ended, 1, std::min(remaining_ms(deadline), 5));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (ending >= 0) close(ending);
  }

  // Kills what is left of the process group, then collects the child.
  void end_group() {
    note_ended(pid_);
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  void note_stopped() { stopped_ = true; }

  // How the run ended; the output was cut when cut is set.
  void describe(HelperRun &run, bool cut) const {
    run.peak_memory_bytes = peak_;
    if (ended_) {
      run.exit_status = exit_status_;
      run.signal = signal_;
    }
    const bool failed = signal_ != 0 || exit_status_ != 0;
    // An allocation that fails at the bound is often a doubling one, so half the bound counts.
    const bool near_memory_bound = run.bounds.memory_bytes != 0 && peak_ >= run.bounds.memory_bytes / 2;
    if (cut)
      run.end = HelperEnd::output_cut;
    else if (stopped_ && !ended_)
      run.end = HelperEnd::stopped;
    else if (!ended_)
      run.end = HelperEnd::time_bound;
    else if (failed && near_memory_bound)
      run.end = HelperEnd::memory_bound;
    else
      run.end = HelperEnd::finished;
  }

 private:
  pid_t pid_;
  uint64_t peak_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
  int exit_status_ = -1;
  int signal_ = 0;
};

// The output file, written up to its bound.
class BoundedOutput {
 public:
  BoundedOutput(int fd, uint64_t bound) : fd_(fd), bound_(bound) {}
  // False once nothing more may be written: the bound is reached (cut) or writing failed.
  bool write(const char *bytes, size_t count) {
    size_t allowed = count;
    if (bound_ != 0) allowed = static_cast<size_t>(std::min<uint64_t>(count, bound_ - written_));
    if (allowed > 0 && !write_all_fd(fd_, bytes, allowed)) {
      cut_ = true;
      return false;
    }
    written_ += allowed;
    if (allowed < count) cut_ = true;
    return !cut_;
  }
  uint64_t written() const { return written_; }
  bool cut() const { return cut_; }

 private:
  int fd_;
  uint64_t bound_;
  uint64_t written_ = 0;
  bool cut_ = false;
};

// Copies the pipe into the output until every writer has closed it (true), the deadline
// passes, a stop is requested or the output is cut (false).
bool copy_until_closed(int from, BoundedOutput &to, RunningProgram &program, Clock::time_point deadline,
                       const std::atomic<int> *stop) {
  char buffer[65536];
  for (;;) {
    if (stop_requested(stop)) {
      program.note_stopped();
      return false;
    }
    program.look();
    pollfd ready{from, POLLIN, 0};
    const int polled = poll(&ready, 1, std::min(remaining_ms(deadline), 10));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return false;
    if (polled == 0) {
      if (remaining_ms(deadline) == 0) return false;
      continue;
    }
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    if (!to.write(buffer, static_cast<size_t>(got))) return false;
  }
}

// What a killed tool had already written into the pipe is kept too. Bounded, since a
// process outside the group could still be writing.
void drain(int from, BoundedOutput &to) {
  char buffer[65536];
  const int flags = fcntl(from, F_GETFL);
  fcntl(from, F_SETFL, flags | O_NONBLOCK);
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !to.write(buffer, static_cast<size_t>(got))) return;
  }
}

QString bound_text(uint64_t bytes) {
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0)
    return QStringLiteral("%1 GiB").arg(bytes >> 30);
  if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0)
    return QStringLiteral("%1 MiB").arg(bytes >> 20);
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes >> 10);
  return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

QString helper_stop_reason(const HelperRun &run) {
  switch (run.end) {
    case HelperEnd::time_bound:
      return run.time_bound_ms % 1000 == 0
                 ? QStringLiteral("time limit of %1 s reached").arg(run.time_bound_ms / 1000)
                 : QStringLiteral("time limit of %1 ms reached").arg(run.time_bound_ms);
    case HelperEnd::memory_bound:
      return QStringLiteral("memory limit of %1 reached").arg(bound_text(run.bounds.memory_bytes));
    case HelperEnd::output_cut:
      if (run.bounds.output_bytes != 0 && run.output_bytes < run.bounds.output_bytes)
        return QStringLiteral("output could not be written past %1 bytes").arg(run.output_bytes);
      return QStringLiteral("output limit of %1 reached").arg(bound_text(run.bounds.output_bytes));
    default:
      return {};
  }
}

int create_file_anew(const QString &path) {
  if (path.isEmpty()) return -1;
  const QByteArray name = QFile::encodeName(path);
  unlink(name.constData());
  return open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

HelperRun spawn_to_file(const QStringList &arguments, const QString &output_path, int time_bound_ms,
                        const HelperBounds &bounds, const std::atomic<int> *stop) {
  HelperRun run;
  run.time_bound_ms = std::max(time_bound_ms, 0);
  run.bounds = bounds;
  const int output = create_file_anew(output_path);
  if (output < 0) {
    run.end = HelperEnd::no_output_file;
    return run;
  }
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipe_ends[2];
  if (input < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) {
    if (input >= 0) close(input);
    close(output);
    return run;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(run.time_bound_ms);
  const pid_t pid = start_program(arguments, input, pipe_ends[1], bounds);
  close(input);
  close(pipe_ends[1]);

  if (pid > 0) {
    RunningProgram program(pid);
    BoundedOutput to(output, bounds.output_bytes);
    if (copy_until_closed(pipe_ends[0], to, program, deadline, stop)) program.wait_until_ended(deadline, [stop] { return stop_requested(stop); });
    program.has_ended();
    program.end_group();
    if (!to.cut()) drain(pipe_ends[0], to);
    run.output_bytes = to.written();
    program.describe(run, to.cut());
  }
  close(pipe_ends[0]);
  close(output);
  return run;
}

HelperRun spawn_and_wait(const QStringList &arguments, bool /*show_window*/, bool wait, int milliseconds,
                         const HelperBounds &bounds, const std::function<bool()> &give_up) {
  HelperRun run;
  run.time_bound_ms = std::max(milliseconds, 0);
  run.bounds = bounds;
  const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_device < 0) return run;
  const pid_t pid = start_program(arguments, null_device, null_device, bounds);
  close(null_device);
  if (pid <= 0) return run;
  if (wait) {
    RunningProgram program(pid);
    program.wait_until_ended(Clock::now() + std::chrono::milliseconds(run.time_bound_ms), give_up);
    program.end_group();
    program.describe(run, false);
  } else {
    // Not waited for, but still collected when it ends (and listed until then).
    std::thread([pid] {
      siginfo_t info{};
      while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
      }
      note_ended(pid);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    run.end = HelperEnd::left_running;
  }
  return run;
}

void end_running_helpers() {
  std::lock_guard<std::mutex> hold(running_lock);
  for (const pid_t pid : running) kill(-pid, SIGKILL);
}

QString command_line_text(const QStringList &arguments) {
  QStringList parts;
  for (const QString &argument : arguments) {
    const bool plain = !argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
                       !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"'));
    if (plain) {
      parts << argument;
    } else {
      QString quoted = argument;
      quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
      parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
  }
  return parts.join(QLatin1Char(' '));
}
