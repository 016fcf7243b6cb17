// Reading rows of small files at once: a file is handed over whole only when all of it was read,
// anything else (larger, missing, a pipe, a folder) is left for the caller to read itself.
#include "platform/file_read_ahead.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using test_support::write_file;

namespace {

constexpr size_t kLimit = 1000;

std::string as_text(std::span<const unsigned char> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FileReadAhead, HandsOverOnlyFilesReadWhole) {
  QTemporaryDir dir;
  const auto path = [&dir](const char *name) { return QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString(); };
  write_file(dir.filePath("small.txt"), "mail ann@example.com");
  write_file(dir.filePath("empty.txt"), "");
  write_file(dir.filePath("just_under.txt"), QByteArray(kLimit - 1, 'a'));
  write_file(dir.filePath("at_limit.txt"), QByteArray(kLimit, 'b'));
  write_file(dir.filePath("large.txt"), QByteArray(3 * kLimit, 'c'));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  // A pipe somebody holds open for writing, with nothing written yet: reading it must not wait.
  ASSERT_EQ(mkfifo(path("open_pipe").c_str(), 0600), 0);
  const int writer = open(path("open_pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  ASSERT_EQ(symlink(path("small.txt").c_str(), path("link.txt").c_str()), 0);

  struct Case {
    const char *name;
    bool whole;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"small.txt", true, "mail ann@example.com"},
      {"empty.txt", false, ""},  // nothing read: left to the caller's look at its type
      {"just_under.txt", true, std::string(kLimit - 1, 'a')},
      {"at_limit.txt", false, ""},
      {"large.txt", false, ""},
      {"missing.txt", false, ""},
      {"pipe", false, ""},  // nobody writes to it
      {"open_pipe", false, ""},  // a writer, but nothing written: never waited on
      {"folder", false, ""},
      {"link.txt", true, "mail ann@example.com"},  // opened as the file it names, like any read
  };
  std::vector<std::string> paths;
  for (const Case &c : cases) paths.push_back(path(c.name));

  FileReadAhead ahead(kLimit);
  if (!ahead.read(paths)) GTEST_SKIP() << "reading ahead is not possible here (no io_uring)";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::span<const unsigned char> bytes;
    EXPECT_EQ(ahead.whole(path(c.name), &bytes), c.whole);
    if (c.whole) {
      EXPECT_EQ(as_text(bytes), c.bytes);
    }
  }
  std::span<const unsigned char> bytes;
  EXPECT_FALSE(ahead.whole(path("not_asked.txt"), &bytes));
  close(writer);

  // The next row replaces the last: its files only, its own bytes.
  write_file(dir.filePath("small.txt"), "changed");
  const std::vector<std::string> second = {path("small.txt")};
  ASSERT_TRUE(ahead.read(second));
  ASSERT_TRUE(ahead.whole(path("small.txt"), &bytes));
  EXPECT_EQ(as_text(bytes), "changed");
  EXPECT_FALSE(ahead.whole(path("just_under.txt"), &bytes));
}

TEST(FileReadAhead, ARowLongerThanItReadsLeavesTheRestToTheCaller) {
  QTemporaryDir dir;
  std::vector<std::string> paths;
  for (size_t i = 0; i < FileReadAhead::kMaxRow + 3; ++i) {
    const QString name = dir.filePath(QStringLiteral("f%1.txt").arg(i));
    write_file(name, QByteArray::number(qulonglong(i)));
    paths.push_back(QFile::encodeName(name).toStdString());
  }
  FileReadAhead ahead(kLimit);
  if (!ahead.read(paths)) GTEST_SKIP() << "reading ahead is not possible here (no io_uring)";
  std::span<const unsigned char> bytes;
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    const bool read = ahead.whole(paths[i], &bytes);
    EXPECT_EQ(read, i < FileReadAhead::kMaxRow);
    if (read) {
      EXPECT_EQ(as_text(bytes), std::to_string(i));
    }
  }
}

}  // namespace
