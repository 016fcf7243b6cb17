#pragma once
// Shared test helpers: fixture paths and private scratch folders.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

// Path of a generated fixture (made by tests/fixtures/make_fixtures.sh).
QString fixture(const QString &name);

// Writes bytes to a file, creating parent folders; returns false on failure.
bool write_file(const QString &path, const QByteArray &bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray read_file(const QString &path);

// True once the process has ended, waiting up to wait_ms for it; a killed process whose
// parent has not collected it yet counts as ended.
bool process_ended(qint64 pid, int wait_ms = 5000);

// Runs a tool found on PATH with the arguments and waits for it; its exit code, or -1 when it
// could not start or did not exit. Not QProcess: Qt starts programs with a vfork-like clone
// whose child runs intercepted calls on the parent's ThreadSanitizer state, after which the
// sanitizer misses that thread's locks and reports races that are not there.
int run_tool(const QString &program, const QStringList &arguments);

}  // namespace test_support
