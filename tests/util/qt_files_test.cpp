/*
 * Checks the Qt file helpers against real files. Each test that touches the disk builds its tree
 * inside a QTemporaryDir, calls the helper, then reads the disk back. The folder-removal tests
 * keep a second temporary folder outside the tree, so that a removal which followed a link would
 * show up as lost files there.
 */
#include "util/qt_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using test_support::read_file;
using test_support::write_file;

TEST(QtFiles, Folders) {
  const QString temp = system_temp_folder();
  EXPECT_TRUE(temp.endsWith('/'));
  EXPECT_TRUE(QFileInfo(temp).isDir());
  const QString program = program_folder();
  EXPECT_TRUE(QFileInfo(program).isDir()) << program.toStdString();
  // Ties the result to the running binary: the folder has to contain the test_util executable
  // itself, not merely exist.
  EXPECT_TRUE(QFileInfo::exists(program + "/test_util"));
}

TEST(QtFiles, SuffixAndBaseName) {
  struct Case {
    const char *path, *suffix, *base;
  } cases[] = {
      {"/x/archive.TAR.GZ", "gz", "archive.TAR"},
      {"/x/old.files/readme", "", "readme"},  // a folder's dot does not count
      {"report.PDF", "pdf", "report"},
      {"/x/y/", "", ""},
      {"/x/.bashrc", "bashrc", ""},
      {"/x/a.", "", "a"},
      {"/x/a..b", "b", "a."},
      {"/x/..", "", "."},
      {".", "", ""},
  };
  // The split is at the last dot of the last path component. For /x/archive.TAR.GZ that gives GZ,
  // lowercased to gz, and archive.TAR, which keeps its case.
  for (const Case &c : cases) {
    EXPECT_EQ(file_suffix(c.path), QString(c.suffix)) << c.path;
    EXPECT_EQ(complete_base_name(c.path), QString(c.base)) << c.path;
    // Checks the table against Qt too, so a wrong expectation in it can't pass unnoticed.
    EXPECT_EQ(file_suffix(c.path), QFileInfo(c.path).suffix().toLower()) << c.path;
  }
}

TEST(QtFiles, ReadFileBytesAndText) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  // Seven ASCII bytes plus the two-byte UTF-8 form of one letter make the nine bytes expected
  // below. Reading as text turns only the \r\n pair into \n and leaves the lone \r.
  ASSERT_TRUE(write_file(path, QByteArray("a\r\nb\rc\n") + "\xC3\xA9"));
  EXPECT_EQ(read_text_file(path), QString::fromUtf8("a\nb\rc\n\u00E9"));
  EXPECT_EQ(read_file_bytes(path).size(), 9);
  EXPECT_TRUE(read_file_bytes(dir.filePath("missing")).isEmpty());
  EXPECT_TRUE(read_text_file(dir.filePath("missing")).isEmpty());
}

TEST(QtFiles, RemoveFolderTreeRemovesHiddenAndNestedButNeverFollowsLinks) {
  QTemporaryDir outside;
  ASSERT_TRUE(write_file(outside.filePath("precious.txt"), "keep"));
  ASSERT_TRUE(write_file(outside.filePath("dir/inner.txt"), "keep"));

  QTemporaryDir scratch;
  const QString root = scratch.filePath("work");
  ASSERT_TRUE(write_file(root + "/a.txt", "x"));
  ASSERT_TRUE(write_file(root + "/.hidden", "x"));
  ASSERT_TRUE(write_file(root + "/sub/.deep/.hidden2", "x"));
  ASSERT_TRUE(write_file(root + "/sub/deeper/b.txt", "x"));
  ASSERT_TRUE(write_file(root + "/locked/c.txt", "x"));
  // Mode 0500 takes away write permission, without which an ordinary user can't unlink c.txt. The
  // removal therefore has to restore access first. The file must be written before this call.
  ASSERT_EQ(chmod(QFile::encodeName(root + "/locked").constData(), 0500), 0);
  ASSERT_EQ(symlink(QFile::encodeName(outside.filePath("precious.txt")).constData(),
                    QFile::encodeName(root + "/file-link").constData()), 0);
  ASSERT_EQ(symlink(QFile::encodeName(outside.filePath("dir")).constData(),
                    QFile::encodeName(root + "/sub/dir-link").constData()), 0);
  // The target doesn't exist, so a check that follows links would report this entry as absent and
  // leave it behind.
  ASSERT_EQ(symlink("/nowhere/at/all", QFile::encodeName(root + "/dangling").constData()), 0);

  remove_folder_tree(root);
  EXPECT_FALSE(QFileInfo::exists(root));
  // exists() follows links and is also false for a dangling one, so this rules out a link left at
  // the path.
  EXPECT_FALSE(QFileInfo(root).isSymLink());
  EXPECT_EQ(read_file(outside.filePath("precious.txt")), QByteArray("keep"));
  EXPECT_EQ(read_file(outside.filePath("dir/inner.txt")), QByteArray("keep"));

  remove_folder_tree(scratch.filePath("missing"));  // nothing happens
  remove_folder_tree(QString());
}

TEST(QtFiles, RemoveFolderTreeOnALinkRemovesOnlyTheLink) {
  QTemporaryDir outside;
  ASSERT_TRUE(write_file(outside.filePath("precious.txt"), "keep"));
  QTemporaryDir scratch;
  const QString link = scratch.filePath("work");
  ASSERT_EQ(symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(link).constData()), 0);
  remove_folder_tree(link);
  // Looks at the link itself; exists() would answer for its target.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(read_file(outside.filePath("precious.txt")), QByteArray("keep"));
}
