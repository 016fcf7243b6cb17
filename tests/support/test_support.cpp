/*
 * File, process and start-up helpers for the test programs. process_ended polls the process's
 * entry under /proc through read_file, so it depends on that function giving empty bytes for a
 * file it cannot open. run_tool starts a program and blocks until it is collected, folding any
 * outcome other than a normal exit into -1.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char **environ;

namespace test_support {

QString fixture(const QString &name) {
  return QStringLiteral(CORVANE_FIXTURE_DIR "/") + name;
}

bool write_file(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

QByteArray read_file(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool process_ended(qint64 pid, int wait_ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const QByteArray state = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program name stands in parentheses and may itself hold a closing one, so the last one
    // ends it: in "12 (a) b) Z 1" the state letter Z is two characters further on.
    const qsizetype name_end = state.lastIndexOf(')');
    if (state.isEmpty() || name_end < 0 || state.mid(name_end + 2, 1) == "Z") return true;
    if (clock.elapsed() >= wait_ms) return false;
    QThread::msleep(10);
  }
}

int run_tool(const QString &program, const QStringList &arguments) {
  std::vector<QByteArray> words{QFile::encodeName(program)};
  for (const QString &argument : arguments) words.push_back(QFile::encodeName(argument));
  std::vector<char *> argv;
  // argv borrows the buffers in words, which must stay untouched until the spawn.
  for (QByteArray &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, so EINTR alone tries again.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support

// One main for every test program: a QApplication where widgets are tested
// (offscreen), a QCoreApplication elsewhere, so signals, threads and QDir work.
#ifdef CORVANE_TEST_WIDGETS
#include <QApplication>
#endif

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef CORVANE_TEST_WIDGETS
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
