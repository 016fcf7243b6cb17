#include "platform/process_runner.h"

#include "util/file_io.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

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

// Spawn settings shared by both runners: its own process group (so it can be
// killed with everything it started), default signal handling, no stray descriptors.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;

  void close_the_rest() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  }

  // The child's pid, or -1 when the program could not be started.
  pid_t start(const QStringList &arguments) {
    if (arguments.isEmpty() || arguments.first().isEmpty()) return -1;
    ArgumentVector argv(arguments);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv.get()[0], &actions, &attributes, argv.get(), environ) != 0) return -1;
    return pid;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Starts the program with every standard stream on the null device.
pid_t start_silenced(const QStringList &arguments) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
  setup.close_the_rest();
  return setup.start(arguments);
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// True once the child has ended; it is left unreaped so its pid (its group's id)
// cannot be reused before the group is killed.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == pid;
}

void wait_until_ended(pid_t pid, Clock::time_point deadline) {
  while (!has_ended(pid) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Kills what is left of the process group, then collects the child; its wait status.
int end_process_group(pid_t pid) {
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Copies the pipe into the output file until every writer has closed it, the
// deadline passes or the output cannot be written. True when the end was reached.
bool copy_until_closed(int from, int to, Clock::time_point deadline) {
  char buffer[65536];
  for (;;) {
    pollfd ready{from, POLLIN, 0};
    const int polled = poll(&ready, 1, remaining_ms(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    if (!write_all_fd(to, buffer, static_cast<size_t>(got))) return false;
  }
}

// What a killed tool had already written into the pipe is kept too. Bounded, since a
// process outside the group could still be writing.
void drain(int from, int to) {
  char buffer[65536];
  const int flags = fcntl(from, F_GETFL);
  fcntl(from, F_SETFL, flags | O_NONBLOCK);
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !write_all_fd(to, buffer, static_cast<size_t>(got))) return;
  }
}

}  // namespace

int create_file_anew(const QString &path) {
  if (path.isEmpty()) return -1;
  const QByteArray name = QFile::encodeName(path);
  unlink(name.constData());
  return open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool spawn_to_file(const QStringList &arguments, const QString &output_path, int time_bound_ms) {
  const int output = create_file_anew(output_path);
  if (output < 0) return false;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    close(output);
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(time_bound_ms, 0));

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], 1);
  posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], 2);
  setup.close_the_rest();
  const pid_t pid = setup.start(arguments);
  close(pipe_ends[1]);

  if (pid > 0) {
    if (copy_until_closed(pipe_ends[0], output, deadline)) wait_until_ended(pid, deadline);
    end_process_group(pid);
    drain(pipe_ends[0], output);
  }
  close(pipe_ends[0]);
  close(output);
  return true;
}

bool spawn_and_wait(const QStringList &arguments, bool /*show_window*/, bool wait, int milliseconds) {
  const pid_t pid = start_silenced(arguments);
  if (pid <= 0) return false;
  if (wait) {
    wait_until_ended(pid, Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)));
    end_process_group(pid);
  } else {
    // Not waited for, but still collected when it ends.
    std::thread([pid] { while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
  }
  return true;
}

WatchedRun run_watched(const QStringList &arguments, int time_bound_ms, const std::function<bool()> &give_up) {
  WatchedRun run;
  const pid_t pid = start_silenced(arguments);
  if (pid <= 0) return run;
  run.started = true;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(time_bound_ms, 0));
  bool ended = false;
  for (;;) {
    ended = has_ended(pid);
    if (ended || Clock::now() >= deadline || (give_up && give_up())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int status = end_process_group(pid);
  if (ended) {
    run.ended = true;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  return run;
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
