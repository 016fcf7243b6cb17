// The helper-program runner: arguments reach the tool untouched, both output streams
// land in the file, and no tool outlives its bound.
#include "platform/process_runner.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

using test_support::read_file;
using test_support::write_file;

namespace {

class ProcessRunner : public ::testing::Test {
 protected:
  // A shell script in the scratch folder, runnable as a program.
  QString tool(const QString &name, const QByteArray &body) {
    const QString path = dir.filePath(name);
    write_file(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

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
  ASSERT_TRUE(spawn_to_file(arguments, path("out.txt")));

  QByteArray expected;
  for (qsizetype i = 1; i < arguments.size(); ++i) expected += "[" + arguments[i].toUtf8() + "]\n";
  EXPECT_EQ(read_file(path("out.txt")), expected);
  EXPECT_FALSE(QFile::exists(path("pwned")));
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

TEST_F(ProcessRunner, OutputAndErrorShareTheFileInOrderAndInputIsEmpty) {
  const QString chatty = tool("chatty",
                              "echo one\necho two >&2\n"
                              "if read line; then echo \"read $line\"; else echo no input; fi\n"
                              "echo three >&2\n");
  ASSERT_TRUE(spawn_to_file({chatty}, path("out.txt"), 20000));
  EXPECT_EQ(read_file(path("out.txt")), "one\ntwo\nno input\nthree\n");
}

TEST_F(ProcessRunner, OutputFileIsCreatedAnewAndPrivate) {
  const QString hello = tool("hello", "echo hello\n");
  write_file(path("old.txt"), "old content that is longer than the new one\n");
  ASSERT_TRUE(spawn_to_file({hello}, path("old.txt")));
  EXPECT_EQ(read_file(path("old.txt")), "hello\n");
  EXPECT_EQ(QFile::permissions(path("old.txt")) & (QFile::ReadGroup | QFile::ReadOther), 0);

  // A link planted at the output path is replaced, not written through.
  write_file(path("target.txt"), "keep me");
  ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
  ASSERT_TRUE(spawn_to_file({hello}, path("link.txt")));
  EXPECT_EQ(read_file(path("target.txt")), "keep me");
  EXPECT_FALSE(QFileInfo(path("link.txt")).isSymLink());
  EXPECT_EQ(read_file(path("link.txt")), "hello\n");
}

TEST_F(ProcessRunner, MissingProgramGivesEmptyOutputAndTrue) {
  write_file(path("out.txt"), "stale");
  EXPECT_TRUE(spawn_to_file({path("no such tool")}, path("out.txt")));
  EXPECT_TRUE(QFile::exists(path("out.txt")));
  EXPECT_EQ(QFileInfo(path("out.txt")).size(), 0);
  EXPECT_TRUE(spawn_to_file({}, path("empty.txt")));
  EXPECT_EQ(QFileInfo(path("empty.txt")).size(), 0);
}

TEST_F(ProcessRunner, OutputThatCannotBeCreatedRunsNothing) {
  const QString marker = path("ran");
  const QString toucher = tool("toucher", "touch '" + marker.toUtf8() + "'\n");
  EXPECT_FALSE(spawn_to_file({toucher}, path("missing folder/out.txt")));
  EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProcessRunner, ToolThatNeverEndsIsKilledAtTheBoundAndItsOutputKept) {
  // The background child keeps the output open: it must die with the tool.
  const QString stuck = tool("stuck", "(sleep 60; echo late) &\necho started\nexec sleep 60\n");
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(spawn_to_file({stuck}, path("out.txt"), 1000));
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(read_file(path("out.txt")), "started\n");
}

TEST_F(ProcessRunner, WaitedToolIsKilledWhenItOutlivesTheWait) {
  const QString pid_file = path("pid");
  const QString slow = tool("slow", "echo $$ > '" + pid_file.toUtf8() + "'\nexec sleep 60\n");
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(spawn_and_wait({slow}, false, true, 1000));
  EXPECT_LT(clock.elapsed(), 20000);
  const pid_t pid = read_file(pid_file).trimmed().toInt();
  ASSERT_GT(pid, 0);
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1) << "the tool still runs after the wait";
  EXPECT_EQ(errno, ESRCH);

  EXPECT_FALSE(spawn_and_wait({path("no such tool")}, false, true, 1000));
}

TEST_F(ProcessRunner, WaitedToolThatEndsInTimeHasDoneItsWork) {
  const QString marker = path("done");
  const QString quick = tool("quick", "touch '" + marker.toUtf8() + "'\n");
  EXPECT_TRUE(spawn_and_wait({quick}, false, true, 20000));
  EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(ProcessRunner, WatchedToolGivesItsExitCodeOrIsKilledWhenGivenUpOn) {
  const WatchedRun quick = run_watched({tool("three", "exit 3\n")}, 20000, nullptr);
  EXPECT_TRUE(quick.started);
  EXPECT_TRUE(quick.ended);
  EXPECT_EQ(quick.exit_code, 3);

  // Given up on: killed with its process group, and not counted as ended.
  const QString pid_file = path("pid");
  const QString slow = tool("slow", "sleep 60 &\necho $! > '" + pid_file.toUtf8() + "'\nexec sleep 60\n");
  int asked = 0;
  const WatchedRun stopped = run_watched({slow}, 20000, [&] { return ++asked > 5 && QFile::exists(pid_file); });
  EXPECT_TRUE(stopped.started);
  EXPECT_FALSE(stopped.ended);
  EXPECT_EQ(stopped.exit_code, -1);
  const pid_t child = read_file(pid_file).trimmed().toInt();
  ASSERT_GT(child, 0);
  // Killed, it may linger as a zombie until whoever inherited it collects it.
  auto running = [child] {
    const QByteArray stat = read_file(QStringLiteral("/proc/%1/stat").arg(child));
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return !stat.isEmpty() && state < stat.size() && stat[state] != 'Z';
  };
  QElapsedTimer waited;
  waited.start();
  while (running() && waited.elapsed() < 5000) usleep(10000);
  EXPECT_FALSE(running()) << "what the tool started still runs";

  // The time bound ends it too.
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(run_watched({tool("stuck", "exec sleep 60\n")}, 500, nullptr).ended);
  EXPECT_LT(clock.elapsed(), 20000);

  EXPECT_FALSE(run_watched({path("no such tool")}, 1000, nullptr).started);
}

TEST(CommandLineText, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(command_line_text({"/usr/bin/catdoc", "-w", "-s", "cp1252", "/tmp/a b.doc"}),
            "/usr/bin/catdoc -w -s cp1252 \"/tmp/a b.doc\"");
  EXPECT_EQ(command_line_text({"tool", "", "say \"x\""}), "tool \"\" \"say \\\"x\\\"\"");
  EXPECT_EQ(command_line_text({}), "");
}

}  // namespace
