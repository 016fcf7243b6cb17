/*
 * Exercises the low-level file helpers against real files in temporary folders: opening, detecting
 * byte order marks, reading heads and UTF-16 text, writing, naming and creating private files, and
 * extracting extensions. Most tests run a table of cases, writing the bytes, calling the helper
 * and comparing both the result and what it reports. Failure results differ between helpers (a
 * null pointer, -1, 0 or an empty string), and the tables record which one a caller has to check
 * for.
 */
#include "util/file_io.h"
#include "util/qt_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using test_support::read_file;
using test_support::write_file;

namespace {

// The helpers take UTF-8 char paths, which is what toStdString() yields.
std::string path_in(const QTemporaryDir &dir, const QString &name) {
  return dir.filePath(name).toStdString();
}

}  // namespace

TEST(FileIo, FopenUtf8OpensNonAsciiNamesCloseOnExec) {
  QTemporaryDir dir;
  const std::string path = path_in(dir, QString::fromUtf8("Gr\u00FC\u00DFe \u65E5\u672C.txt"));
  FILE *f = fopen_utf8(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Close-on-exec keeps the descriptor from leaking into programs that the process starts later.
  EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  fputs("hi", f);
  fclose(f);
  EXPECT_EQ(read_file(QString::fromStdString(path)), QByteArray("hi"));
}

TEST(FileIo, FopenUtf8Messages) {
  struct Case {
    const char *path;
    const char *mode;
    const char *message;
  } cases[] = {
      {nullptr, "rb", "Failed. fn_utf8/mode cannot be null\n"},
      {"x", nullptr, "Failed. fn_utf8/mode cannot be null\n"},
      {"", "rb", "fopen_utf8 failed: fn_utf8=[] mode=[rb]\n"},
      {"/x", "", "fopen_utf8 failed: fn_utf8=[/x] mode=[]\n"},
      {"/no/such/folder/file", "rb", ""},  // a failed open is silent
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(fopen_utf8(c.path, c.mode), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}

// The result tells the marks apart: 1 for FF FE, 2 for FE FF, 3 for EF BB BF and 0 for none. An
// incomplete mark, such as EF BB alone, counts as none. A file that cannot be opened also gives 0,
// and just the message on stderr sets it apart.
TEST(FileIo, ProbeBom) {
  QTemporaryDir dir;
  struct Case {
    QByteArray bytes;
    int expected;
  } cases[] = {
      {"", 0},           {"\xFF\xFE", 1},     {"\xFF\xFEx\0", 1}, {"\xFE\xFF", 2},
      {"\xEF\xBB\xBF", 3}, {"\xEF\xBB", 0},   {"ab", 0},          {"\xFF", 0},
  };
  int i = 0;
  for (const Case &c : cases) {
    const QString path = dir.filePath(QString::number(i++));
    ASSERT_TRUE(write_file(path, c.bytes));
    EXPECT_EQ(probe_bom(path.toUtf8().constData()), c.expected) << c.bytes.toHex().constData();
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(probe_bom("/no/such/file"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open file: /no/such/file\n");
}

// The head is all of a small file, and says so; a larger one gives its first bytes only; anything
// but a regular file is refused at once, a pipe without a writer included.
TEST(FileIo, ReadRegularFileHead) {
  QTemporaryDir dir;
  char head[8];
  bool whole = true;
  struct Case {
    const char *what;
    QByteArray bytes;
    long got;
    bool whole;
  } cases[] = {
      {"empty", "", 0, true},
      {"smaller than the head", "abc", 3, true},
      {"as large as the head: the end not seen", "abcdefgh", 8, false},
      {"larger", "abcdefghij", 8, false},
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.what));
    ASSERT_TRUE(write_file(path, c.bytes));
    // The flag is true when the read ends before the buffer is full. With exactly 8 bytes in an
    // 8-byte buffer the end has not been met, so the flag stays false although nothing is missing.
    EXPECT_EQ(read_regular_file_head(path.toUtf8().constData(), head, sizeof head, &whole), c.got) << c.what;
    EXPECT_EQ(whole, c.whole) << c.what;
    EXPECT_EQ(QByteArray(head, int(c.got)), c.bytes.left(8)) << c.what;
  }
  const std::string pipe = path_in(dir, QStringLiteral("pipe"));
  // A plain blocking open of a pipe for reading waits until a writer appears, so a helper that did
  // so would hang here.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &refused : {pipe, dir.path().toStdString(), path_in(dir, QStringLiteral("missing"))}) {
    EXPECT_EQ(read_regular_file_head(refused.c_str(), head, sizeof head, &whole), -1) << refused;
    EXPECT_FALSE(whole) << refused;
  }
}

TEST(FileIo, ReadUtf16FileBothByteOrders) {
  QTemporaryDir dir;
  const QString text = QString::fromUtf8("Caf\u00E9 \U0001F600 a@b.com");
  QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  // Each 16-bit unit is written low byte first for one file and high byte first for the other:
  // U+00E9 becomes E9 00 and 00 E9. The emoji is two units, D83D and DE00, so the reader also has
  // to join a surrogate pair.
  for (QChar ch : text) {
    le.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    be.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
  }
  for (const QByteArray &bytes : {le, be}) {
    const QString path = dir.filePath("u16");
    ASSERT_TRUE(write_file(path, bytes));
    char *utf8 = read_utf16_file_as_utf8(path.toUtf8().constData());
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(QString::fromUtf8(utf8), text);
    // The caller owns the returned text and releases it with free().
    free(utf8);
  }
}

TEST(FileIo, ReadUtf16FileEdges) {
  QTemporaryDir dir;
  struct Case {
    QByteArray bytes;
    // Lengths are passed explicitly where the bytes contain zeros, since QByteArray would
    // otherwise stop at the first one. In the five-byte case the last unit has just its low byte
    // 42; with a zero high byte it reads as "B".
    const char *expected;  // nullptr: no text
  } cases[] = {
      {QByteArray("\xFF\xFE", 2), nullptr},                 // only the mark
      {QByteArray("\xFF\xFE\x41\x00\x42", 5), "AB"},        // odd length: the half unit ends in zeros
      {QByteArray("\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), "A"},  // stops at the first zero unit
      {QByteArray("\xEF\xBB\xBFhello"), nullptr},           // UTF-8 is not read here
      {QByteArray("plain"), nullptr},
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath("f");
    ASSERT_TRUE(write_file(path, c.bytes));
    char *utf8 = read_utf16_file_as_utf8(path.toUtf8().constData());
    if (c.expected) {
      ASSERT_NE(utf8, nullptr) << c.bytes.toHex().constData();
      EXPECT_STREQ(utf8, c.expected);
    } else {
      EXPECT_EQ(utf8, nullptr) << c.bytes.toHex().constData();
    }
    // free() accepts a null pointer, so both outcomes can share this call.
    free(utf8);
  }
}

TEST(FileIo, WriteFileBytesWritesAndAppends) {
  QTemporaryDir dir;
  const std::string path = path_in(dir, "out.txt");
  write_file_bytes(path.c_str(), "one\n", 4, true);  // appending creates the file
  write_file_bytes(path.c_str(), "two\n", 4, true);
  EXPECT_EQ(read_file(QString::fromStdString(path)), QByteArray("one\ntwo\n"));
  // With the last argument false the old content is replaced: the eight bytes written before give
  // way to these three.
  write_file_bytes(path.c_str(), "new", 3, false);
  EXPECT_EQ(read_file(QString::fromStdString(path)), QByteArray("new"));
  write_file_bytes("/no/such/folder/x", "a", 1, false);  // silently nothing
}

TEST(FileIo, TempFileNameIsFreshAndInTempFolder) {
  char a[1024], b[1024];
  temp_file_name(a, sizeof a);
  temp_file_name(b, sizeof b);
  // The fixed letters follow the folder directly, so the folder string has to end in a separator.
  // Eight more characters complete the name: with "/tmp/" the whole path is 5 + 3 + 8 = 16 long.
  const std::string prefix = system_temp_folder().toStdString() + "MHC";
  ASSERT_EQ(std::string(a).rfind(prefix, 0), 0u) << a;
  EXPECT_EQ(strlen(a), prefix.size() + 8);
  EXPECT_STRNE(a, b);
  // Just a name is produced and no file is made, so creating it is a separate step for the caller.
  EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(a)));

  char small[8];
  // Filling the buffer first makes sure that the empty string was really written there.
  memset(small, 'x', sizeof small);
  EXPECT_STREQ(temp_file_name(small, sizeof small), "");  // never a cut-off path
}

TEST(FileIo, CreatePrivateFileIsExclusiveAndRefusesLinks) {
  QTemporaryDir dir;
  const std::string path = path_in(dir, "new");
  const int fd = create_private_file(path.c_str());
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(fd);
  EXPECT_EQ(create_private_file(path.c_str()), -1);  // already there

  // A link at the requested path must be refused, not followed, or the target's content could be
  // overwritten.
  const std::string target = path_in(dir, "target");
  ASSERT_TRUE(write_file(QString::fromStdString(target), "keep"));
  const std::string link = path_in(dir, "link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(create_private_stream(link.c_str()), nullptr);
  const std::string dangling = path_in(dir, "dangling");
  // The dangling link is the harder case: its target does not exist, so an open that followed it
  // would create "nowhere".
  ASSERT_EQ(symlink(path_in(dir, "nowhere").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(create_private_file(dangling.c_str()), -1);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
  EXPECT_EQ(read_file(QString::fromStdString(target)), QByteArray("keep"));

  FILE *f = create_private_stream(path_in(dir, "stream").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fputs("x", f), 1);
  fclose(f);
}

// The extension is whatever follows the last dot, in lower case, cut to size - 1 characters plus
// the closing zero: 20 letters with size 16 leave 15. A backslash is an ordinary character here,
// so "files\readme" counts as an extension. A null path, a missing dot or a dot at the end gives
// an empty string.
TEST(FileIo, FileExtension) {
  struct Case {
    const char *path;
    size_t size;
    const char *expected;
  } cases[] = {
      {"archive.TAR.GZ", 16, "gz"},
      {"x.abcdefghijklmnopqrst", 16, "abcdefghijklmno"},
      {"C:\\old.files\\readme", 16, "files\\readme"},
      {"/home/u/readme", 16, ""},
      {"name.", 16, ""},
      {"a@B.Example.COM", 128, "com"},
      {nullptr, 16, ""},
  };
  for (const Case &c : cases) {
    char buf[129];  // one byte beyond the largest size, to see nothing is written there
    memset(buf, 'x', sizeof buf);
    EXPECT_STREQ(file_extension(c.path, buf, c.size), c.expected) << (c.path ? c.path : "(null)");
    // For size 128 this index is the last element of buf, which is why it has 129.
    EXPECT_EQ(buf[c.size], 'x');
  }
}
