#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
