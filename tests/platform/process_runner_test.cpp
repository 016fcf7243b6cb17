// The helper-program runner: arguments reach the tool untouched, both output streams
// land in the file, and no tool outlives its time, memory or output bound.
#include "platform/process_runner.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

using test_support::read_file;
using test_support::write_file;

namespace {

// Each test gets a fresh instance and with it a scratch folder of its own, removed with all it
// holds when the test ends. Names such as out.txt and pid can therefore recur from test to test
// without one seeing what another left.
class ProcessRunner : public ::testing::Test {
 protected:
  // A shell script in the scratch folder, runnable as a program.
  QString tool(const QString &name, const QByteArray &body) {
    const QString path = dir.filePath(name);
    write_file(path, "#!/bin/sh\n" + body);
    // A script is started as a program through its first line, which needs the execute permission.
    // The test of missing programs leaves this step out to get a file that cannot be run.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

// The tool's own name holds a space, so the program path is tested along with the arguments. Each
// argument comes back in brackets on its own line, which shows where it began and ended: the empty
// one must give "[]", and a lone * must not turn into file names.
TEST_F(ProcessRunner, ArgumentsReachTheToolExactlyAsGiven) {
  const QString echo = tool("print args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  const QStringList arguments = {echo,
                                 "he said \"hi\"",
                                 "C:\\dir with space\\report %1.doc",
                                 "$(touch pwned)",
                                 "`touch pwned`; touch pwned",
                                 "*",
                                 "",
                                 "caf\u00e9 \u65e5\u672c"};
  ASSERT_EQ(spawn_to_file(arguments, path("out.txt")).end, HelperEnd::finished);

  QByteArray expected;
  // Entry 0 is the program itself, which "$@" leaves out, so the comparison starts at 1.
  for (qsizetype i = 1; i < arguments.size(); ++i) expected += "[" + arguments[i].toUtf8() + "]\n";
  EXPECT_EQ(read_file(path("out.txt")), expected);
  // Had a shell read the arguments, touch would have left its file in the folder the tool ran in.
  // Both likely folders are looked at.
  EXPECT_FALSE(QFile::exists(path("pwned")));
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

TEST_F(ProcessRunner, OutputAndErrorShareTheFileInOrderAndInputIsEmpty) {
  // The shell's read fails at the end of input, so "no input" appears when standard input is
  // empty. The bound of 20000 ms keeps a tool left waiting for input from holding up the test for
  // long.
  const QString chatty = tool("chatty",
                              "echo one\necho two >&2\n"
                              "if read line; then echo \"read $line\"; else echo no input; fi\n"
                              "echo three >&2\n");
  ASSERT_EQ(spawn_to_file({chatty}, path("out.txt"), 20000).end, HelperEnd::finished);
  EXPECT_EQ(read_file(path("out.txt")), "one\ntwo\nno input\nthree\n");
}

// The tool starts with no signal blocked and none of ours handled or ignored (only a write
// past the file-size bound is ignored, so it fails instead of killing the tool), whatever the
// calling thread has set; and the caller's own settings are as they were.
void count_signal(int) {}

// A blocked signal and an ignored one are both inherited through fork and exec, so the runner has
// to reset them for the tool. A handler of the caller cannot outlive exec. The test sets one of
// each kind before the start.
TEST_F(ProcessRunner, ToolStartsWithDefaultSignalsAndTheCallerKeepsItsOwn) {
  struct sigaction handled {}, ignored {}, kept_usr1 {}, kept_pipe {};
  handled.sa_handler = count_signal;
  ignored.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGUSR1, &handled, &kept_usr1), 0);
  ASSERT_EQ(sigaction(SIGPIPE, &ignored, &kept_pipe), 0);
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);

  // grep reads its own status: a shell read from a child of its own may be caught blocking
  // every signal for a moment while it waits for that child.
  const QString status = tool("status", "exec grep -E '^(SigBlk|SigIgn|SigCgt):' /proc/self/status\n");
  ASSERT_EQ(spawn_to_file({status}, path("out.txt")).end, HelperEnd::finished);
  sigset_t after;
  // One call does two things: it puts the earlier mask back and stores in after the mask the
  // runner left behind. That stored mask must still block SIGUSR2 and not SIGTERM.
  pthread_sigmask(SIG_SETMASK, &before, &after);
  sigaction(SIGUSR1, &kept_usr1, nullptr);
  sigaction(SIGPIPE, &kept_pipe, nullptr);

  // What exec keeps of the tool's start (the mask and what is ignored) is what it was given.
  const QByteArray out = read_file(path("out.txt"));
  // In these masks signal n is bit n-1. On x86 and ARM, SIGXFSZ is 25, so bit 24 gives 0x1000000.
  // A SIGPIPE still ignored would add 0x1000, and a SIGUSR2 still blocked would show as 0x800 in
  // SigBlk.
  EXPECT_TRUE(out.contains("SigBlk:\t0000000000000000\n")) << out.constData();
  EXPECT_TRUE(out.contains("SigIgn:\t0000000001000000\n")) << out.constData();  // SIGXFSZ alone
  EXPECT_TRUE(sigismember(&after, SIGUSR2));
  EXPECT_FALSE(sigismember(&after, SIGTERM));
}

TEST_F(ProcessRunner, OutputFileIsCreatedAnewAndPrivate) {
  const QString hello = tool("hello", "echo hello\n");
  // The old text is longer than the new one, so a file overwritten without being emptied would
  // still show its tail after "hello".
  write_file(path("old.txt"), "old content that is longer than the new one\n");
  ASSERT_EQ(spawn_to_file({hello}, path("old.txt")).end, HelperEnd::finished);
  EXPECT_EQ(read_file(path("old.txt")), "hello\n");
  EXPECT_EQ(QFile::permissions(path("old.txt")) & (QFile::ReadGroup | QFile::ReadOther), 0);

  // A link planted at the output path is replaced, not written through.
  write_file(path("target.txt"), "keep me");
  ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
  ASSERT_EQ(spawn_to_file({hello}, path("link.txt")).end, HelperEnd::finished);
  EXPECT_EQ(read_file(path("target.txt")), "keep me");
  EXPECT_FALSE(QFileInfo(path("link.txt")).isSymLink());
  EXPECT_EQ(read_file(path("link.txt")), "hello\n");
}

// Four ways to have nothing to run: a path that does not exist, a bare name not found on PATH, a
// file without execute permission, and an empty list. The output file must still be there and
// empty, so a caller reading it cannot take stale text for the tool's output.
TEST_F(ProcessRunner, MissingProgramGivesEmptyOutput) {
  write_file(path("out.txt"), "stale");
  write_file(path("not executable"), "#!/bin/sh\necho ran\n");
  for (const QStringList &arguments :
       {QStringList{path("no such tool")}, QStringList{"no-such-tool-on-path"}, QStringList{path("not executable")},
        QStringList{}}) {
    SCOPED_TRACE(command_line_text(arguments).toStdString());
    EXPECT_EQ(spawn_to_file(arguments, path("out.txt")).end, HelperEnd::not_started);
    EXPECT_TRUE(QFile::exists(path("out.txt")));
    EXPECT_EQ(QFileInfo(path("out.txt")).size(), 0);
  }
}

// The marker file tells whether the tool ran. The output file has to be opened before the start,
// and its failure has a result of its own, apart from not_started.
TEST_F(ProcessRunner, OutputThatCannotBeCreatedRunsNothing) {
  const QString marker = path("ran");
  const QString toucher = tool("toucher", "touch '" + marker.toUtf8() + "'\n");
  EXPECT_EQ(spawn_to_file({toucher}, path("missing folder/out.txt")).end, HelperEnd::no_output_file);
  EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProcessRunner, ToolThatNeverEndsIsKilledAtTheBoundAndItsOutputKept) {
  // The background child keeps the output open: it must die with the tool.
  const QString stuck = tool("stuck", "(sleep 60; echo late) &\necho started\nexec sleep 60\n");
  QElapsedTimer clock;
  clock.start();
  // Both sleeps last 60 s, so ending within 20 s shows that the runner waited neither for the tool
  // nor for the background child.
  const HelperRun run = spawn_to_file({stuck}, path("out.txt"), 1000);
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(run.end, HelperEnd::time_bound);
  EXPECT_EQ(helper_stop_reason(run), "time limit of 1 s reached");
  EXPECT_EQ(read_file(path("out.txt")), "started\n");
}

TEST_F(ProcessRunner, StopRequestKillsTheToolAndItsGroup) {
  const QString pid_file = path("pid");
  const QString stuck = tool("stuck", "echo $$ > '" + pid_file.toUtf8() + "'\necho started\nexec sleep 60\n");
  for (const bool captured : {true, false}) {
    // Without this the second pass would find the first pass's process id, and the stopper could
    // ask for the stop before the new tool had started.
    QFile::remove(pid_file);
    std::atomic<int> stop{0};
    std::thread stopper([&] {
      while (read_file(pid_file).trimmed().isEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      stop.store(1);
    });
    QElapsedTimer clock;
    clock.start();
    // Both ways of running are covered: spawn_to_file watches an atomic flag, spawn_and_wait asks
    // a callback. Because of exec, the sleep keeps the shell's process id, so the noted id is that
    // of the process to be killed.
    const HelperRun run = captured ? spawn_to_file({stuck}, path("out.txt"), 60000, {}, &stop)
                                   : spawn_and_wait({stuck}, false, true, 60000, {}, [&] { return stop.load() != 0; });
    stopper.join();
    EXPECT_LT(clock.elapsed(), 10000) << captured;  // not the minute of its bound
    EXPECT_EQ(run.end, HelperEnd::stopped) << captured;
    EXPECT_EQ(helper_stop_reason(run), "") << captured;  // a stop asked for needs no explaining
    EXPECT_TRUE(test_support::process_ended(read_file(pid_file).trimmed().toInt())) << captured;
  }
}

TEST_F(ProcessRunner, RunningHelpersAreEndedAllAtOnce) {
  const QString pid_file = path("pid");
  const QString stuck = tool("stuck", "sleep 60 &\necho $! > '" + pid_file.toUtf8() + "'\nexec sleep 60\n");
  std::thread ender([&] {
    while (read_file(pid_file).trimmed().isEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    end_running_helpers();
  });
  QElapsedTimer clock;
  clock.start();
  const HelperRun run = spawn_to_file({stuck}, path("out.txt"), 60000);
  ender.join();
  EXPECT_LT(clock.elapsed(), 10000);
  // The kill comes from another thread, not from a bound or stop of this run. The run therefore
  // counts as finished, and the signal field tells how the tool died.
  EXPECT_EQ(run.end, HelperEnd::finished);
  EXPECT_EQ(run.signal, SIGKILL);
  // What it started went with it.
  EXPECT_TRUE(test_support::process_ended(read_file(pid_file).trimmed().toInt()));
}

TEST_F(ProcessRunner, WaitedToolIsKilledWhenItOutlivesTheWait) {
  const QString pid_file = path("pid");
  const QString slow = tool("slow", "echo $$ > '" + pid_file.toUtf8() + "'\nexec sleep 60\n");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(spawn_and_wait({slow}, false, true, 1000).end, HelperEnd::time_bound);
  EXPECT_LT(clock.elapsed(), 20000);
  const pid_t pid = read_file(pid_file).trimmed().toInt();
  // Unreadable text converts to 0, and kill with process id 0 would address the test's own process
  // group.
  ASSERT_GT(pid, 0);
  errno = 0;
  // Signal 0 sends nothing and just checks that the process exists. A zombie still counts as
  // existing, so ESRCH also proves that the runner has collected the tool.
  EXPECT_EQ(kill(pid, 0), -1) << "the tool still runs after the wait";
  EXPECT_EQ(errno, ESRCH);

  EXPECT_FALSE(spawn_and_wait({path("no such tool")}, false, true, 1000).started());
}

TEST_F(ProcessRunner, WaitedToolGivenUpOnIsKilledWithWhatItStarted) {
  const QString pid_file = path("pid");
  const QString slow = tool("slow", "sleep 60 &\necho $! > '" + pid_file.toUtf8() + "'\nexec sleep 60\n");
  int asked = 0;
  // The first five questions are answered with no, so the run can end as stopped only if the
  // callback is asked repeatedly during the wait.
  const HelperRun run = spawn_and_wait({slow}, false, true, 20000, {}, [&] { return ++asked > 5 && QFile::exists(pid_file); });
  EXPECT_EQ(run.end, HelperEnd::stopped);
  const pid_t child = read_file(pid_file).trimmed().toInt();
  ASSERT_GT(child, 0);
  // Killed, it may linger as a zombie until whoever inherited it collects it.
  auto running = [child] {
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(child));
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain some, hence the search from the end. In "1234 (sleep) Z 1" the last parenthesis is
    // at 11 and the state at 13. An empty read means the process is gone.
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return !stat.isEmpty() && state < stat.size() && stat[state] != 'Z';
  };
  QElapsedTimer waited;
  waited.start();
  while (running() && waited.elapsed() < 5000) usleep(10000);
  EXPECT_FALSE(running()) << "what the tool started still runs";
}

TEST_F(ProcessRunner, WaitedToolThatEndsInTimeHasDoneItsWork) {
  const QString marker = path("done");
  const QString quick = tool("quick", "touch '" + marker.toUtf8() + "'\n");
  EXPECT_EQ(spawn_and_wait({quick}, false, true, 20000).end, HelperEnd::finished);
  EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(ProcessRunner, ToolThatEatsMemoryEndsAtTheMemoryBoundAndItsOutputIsKept) {
  // Grows by touched 8 MiB blocks, as a tool filling its buffers does, until an allocation fails.
  const QString eater = tool("eater",
                             "echo started\n"
                             "exec python3 -c 'b = []\nwhile True: b.append(b\"x\" * (8 << 20))'\n");
  HelperBounds bounds;
  // Sixteen blocks of 8 MiB would fill the 128 MiB by themselves, so with the interpreter's own
  // memory an allocation fails before that.
  bounds.memory_bytes = uint64_t{128} << 20;
  QElapsedTimer clock;
  clock.start();
  const HelperRun run = spawn_to_file({eater}, path("out.txt"), 60000, bounds);
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(run.end, HelperEnd::memory_bound);
  EXPECT_LE(run.peak_memory_bytes, bounds.memory_bytes);
  EXPECT_EQ(helper_stop_reason(run), "memory limit of 128 MiB reached");
  const QByteArray output = read_file(path("out.txt"));
  EXPECT_TRUE(output.startsWith("started\n"));
  // Python ends by itself with a traceback on its error stream, which lands in the same file. The
  // runner must still report memory_bound although nothing killed the tool.
  EXPECT_TRUE(output.contains("MemoryError"));
}

TEST_F(ProcessRunner, ToolThatFailsWithoutGrowingIsNotBlamedOnMemory) {
  const QString failing = tool("failing", "echo no such input\nexit 3\n");
  const HelperRun run = spawn_to_file({failing}, path("out.txt"));
  EXPECT_EQ(run.end, HelperEnd::finished);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(helper_stop_reason(run), "");

  // Programs often abort when an allocation fails, so an abort without memory growth must not be
  // taken for the memory bound.
  const HelperRun killed = spawn_to_file({tool("aborting", "kill -ABRT $$\n")}, path("out.txt"));
  EXPECT_EQ(killed.end, HelperEnd::finished);
  EXPECT_EQ(killed.signal, SIGABRT);
}

TEST_F(ProcessRunner, EndlessOutputIsCutAtTheOutputBound) {
  const QString endless = tool("endless", "exec yes 'an endless line of output'\n");
  HelperBounds bounds;
  bounds.output_bytes = uint64_t{1} << 20;
  QElapsedTimer clock;
  clock.start();
  const HelperRun run = spawn_to_file({endless}, path("out.txt"), 60000, bounds);
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(run.end, HelperEnd::output_cut);
  // The reported count and the size on disk must both be exactly 1048576 bytes: the bound itself
  // is reached and not passed.
  EXPECT_EQ(run.output_bytes, bounds.output_bytes);
  EXPECT_EQ(QFileInfo(path("out.txt")).size(), qint64{1} << 20);
  EXPECT_EQ(helper_stop_reason(run), "output limit of 1 MiB reached");
}

TEST_F(ProcessRunner, FileTheToolWritesItselfStopsAtTheOutputBoundWithoutKillingIt) {
  // The write past the bound fails; the tool goes on and can say so.
  const QString filler = tool("filler", "cat /dev/zero > '" + path("big").toUtf8() + "'\n"
                                        "echo $? > '" + path("status").toUtf8() + "'\n");
  HelperBounds bounds;
  bounds.output_bytes = uint64_t{1} << 20;
  // The bound also holds for files the tool opens itself. Since SIGXFSZ is ignored, cat gets a
  // write error and exits with 1, and the shell lives on to note that status. The run is finished,
  // not output_cut.
  EXPECT_EQ(spawn_and_wait({filler}, false, true, 20000, bounds).end, HelperEnd::finished);
  EXPECT_EQ(QFileInfo(path("big")).size(), qint64{1} << 20);
  EXPECT_EQ(read_file(path("status")).trimmed(), "1");
}

// A space, an empty argument or a quotation mark calls for quotes, and inner quotation marks get a
// backslash: say "x" becomes "say \"x\"". Without its quotes an empty argument would vanish from
// the line.
TEST(CommandLineText, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(command_line_text({"/usr/bin/catdoc", "-w", "-s", "cp1252", "/tmp/a b.doc"}),
            "/usr/bin/catdoc -w -s cp1252 \"/tmp/a b.doc\"");
  EXPECT_EQ(command_line_text({"tool", "", "say \"x\""}), "tool \"\" \"say \\\"x\\\"\"");
  EXPECT_EQ(command_line_text({}), "");
}

}  // namespace
