// Per-file dispatch: stage outputs, the text-like test, eliding, progress lines, and the
// private temporary folders.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "convert/file_dispatch.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "job/private_folders.h"
#include "support/test_support.h"
#include "util/folder_lock.h"

namespace {

using job_test::Scratch;

// Sends single files through process_file and checks where the item's path points afterwards, then
// tries the helpers that judge a file as text-like, shorten a path and word a progress line. The
// rest drives the work folder and the extraction folders against real directories, links, owners
// and locks. Each test builds its own Scratch tree. Expected work folder paths are asked for at
// the moment they are needed, so reset_work_folder has to run before work() is called.
QString work(const QString &name) { return work_folder_path() + QStringLiteral("/") + name; }

TEST(FileDispatch, ConvertedFilesLandInTheWorkFolderAndThePathFollowsThem) {
  Scratch scratch;
  reset_work_folder();
  scratch.copy_fixture(QStringLiteral("job/kinds/bundle.tar.gz"), QStringLiteral("data.tar.gz"));
  scratch.copy_fixture(QStringLiteral("job/kinds/bundle.tar.gz"), QStringLiteral("data.tgz"));
  scratch.copy_fixture(QStringLiteral("job/kinds/report.pdf"), QStringLiteral("Report.PDF"));
  scratch.copy_fixture(QStringLiteral("job/kinds/report.pdf"), QStringLiteral("scan.pdf"));
  // gzip replaces scan.pdf by scan.pdf.gz, so this input goes through two conversions in a row:
  // first to scan.pdf, then to scan.txt. The -n keeps name and time out of the header.
  ASSERT_EQ(test_support::run_tool(QStringLiteral("gzip"), {QStringLiteral("-n"), scratch.path(QStringLiteral("scan.pdf"))}), 0);
  scratch.copy_fixture(QStringLiteral("job/kinds/notes"), QStringLiteral("notes"));
  scratch.copy_fixture(QStringLiteral("job/kinds/outer.zip"), QStringLiteral("outer.zip"));
  scratch.write(QStringLiteral("fake.gz"), "not gzip at all: anna.keller@harbourview.org\n");

  // Only the last suffix goes, so data.tar.gz ends as data.tar while data.tgz ends as plain data.
  // Files that are not converted, archives such as outer.zip and a missing file keep the path they
  // came with.
  const struct {
    const char *input;
    QString after;
  } cases[] = {
      {"data.tar.gz", work(QStringLiteral("data.tar"))},
      {"data.tgz", work(QStringLiteral("data"))},
      {"Report.PDF", work(QStringLiteral("Report.txt"))},
      {"scan.pdf.gz", work(QStringLiteral("scan.txt"))},
      {"fake.gz", work(QStringLiteral("fake"))},
      {"notes", scratch.path(QStringLiteral("notes"))},
      {"outer.zip", scratch.path(QStringLiteral("outer.zip"))},
      {"missing.gz", scratch.path(QStringLiteral("missing.gz"))},
  };
  for (const auto &c : cases) {
    AddressSet set;
    job_test::DirectJob direct;
    Item item;
    item.path = scratch.path(QString::fromLatin1(c.input));
    // The item holds only a pointer, so the set has to outlive the process_file call.
    item.addresses = &set;
    process_file(item, direct.job);
    EXPECT_EQ(item.path, c.after) << c.input;
  }
  // A converted PDF is judged by its text output.
  EXPECT_TRUE(is_text_like_file(work(QStringLiteral("Report.txt")).toUtf8().constData()));
  EXPECT_TRUE(QFileInfo(work(QStringLiteral("fake"))).size() > 0);  // not gzip: copied unchanged
}

TEST(FileDispatch, ADocumentThatGivesNoTextEndsQuietly) {
  Scratch scratch;
  reset_work_folder();
  for (const char *name : {"damaged.pdf", "copying_not_allowed.pdf"}) {
    const QString copy = scratch.copy_fixture(QStringLiteral("archives/") + QLatin1String(name), QLatin1String(name));
    AddressSet set;
    job_test::DirectJob direct;
    Item item;
    item.path = copy;
    item.addresses = &set;
    // The capture covers just the process_file call, so that a complaint about the damaged or
    // copy-protected document cannot reach the user's terminal unnoticed.
    testing::internal::CaptureStderr();
    process_file(item, direct.job);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    EXPECT_TRUE(set.isEmpty()) << name;
  }
}

TEST(FileDispatch, TextLikeTest) {
  Scratch scratch;
  // Byte arrays with a zero in them need their explicit length: without the 4, the first literal
  // would end at its leading zero byte and give an empty file. In late.bin the zero is byte 512,
  // the last one examined; in beyond.bin it is byte 513 and goes unseen.
  const struct {
    const char *name;
    QByteArray bytes;
    bool text_like;
  } cases[] = {
      {"binary.TXT", QByteArray("\x00\x01\x02\x03", 4), true},  // by extension alone
      {"page.Html", QByteArray("\x00\x01\x02\x03", 4), true},
      {"prose", "plain words\r\n\tand tabs\n", true},
      {"latin1.dat", "caf\xe9 cr\xe8me and more", true},  // bytes above 127 count as text
      {"utf16.bin", QByteArray("\xff\xfe\x01\x00\x02\x00", 6), true},
      {"utf8bom.bin", QByteArray("\xef\xbb\xbf\x01", 4), true},
      {"control.bin", QByteArray("text\x01more", 9), false},
      {"three.bin", "abc", false},
      {"late.bin", QByteArray(511, 'a') + QByteArray("\x00", 1), false},
      {"beyond.bin", QByteArray(512, 'a') + QByteArray("\x00", 1), true},  // only 512 bytes are read
  };
  for (const auto &c : cases) {
    const QString path = scratch.write(QString::fromLatin1(c.name), c.bytes);
    EXPECT_EQ(is_text_like_file(path.toUtf8().constData()), c.text_like) << c.name;
  }
  EXPECT_FALSE(is_text_like_file(scratch.path(QStringLiteral("missing.bin")).toUtf8().constData()));
  // The extension is enough, even where there is no file to open; the .bin above has to be read
  // and so fails.
  EXPECT_TRUE(is_text_like_file(scratch.path(QStringLiteral("missing.csv")).toUtf8().constData()));
  // A pipe is never opened (it could block for ever).
  const QString fifo = scratch.path(QStringLiteral("pipe"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(is_text_like_file(fifo.toUtf8().constData()));
  AddressSet set;
  job_test::DirectJob direct;
  Item item;
  item.path = fifo;
  item.addresses = &set;
  // Nothing ever writes to this pipe, so an ordinary open for reading would hang the test here
  // instead of failing it.
  process_file(item, direct.job);
  EXPECT_TRUE(set.isEmpty());
  EXPECT_TRUE(direct.status.isEmpty());
}

TEST(FileDispatch, ElidePath) {
  // 79 characters is the longest path that stays whole; the 80-character one below is already
  // shortened.
  const QString p79(79, QLatin1Char('a'));
  EXPECT_EQ(elide_path(p79), p79);
  QString p100;
  // Each character tells its own position, so a cut one place off shows: the head ends with the 2
  // of index 32, the tail starts with the 7 of index 67.
  for (int i = 0; i < 100; ++i) p100 += QLatin1Char('0' + i % 10);
  EXPECT_EQ(elide_path(p100), p100.left(33) + QStringLiteral(" ... ") + p100.right(33));
  // 33 characters, the 5 of the separator and 33 more make 71, whatever the length of the
  // original.
  EXPECT_EQ(elide_path(QString(80, QLatin1Char('b'))).size(), 71);
}

TEST(FileDispatch, ProgressLinesOnlyForLargeFilesPastTheFirstMebibyte) {
  const QString path = QStringLiteral("/data/big.log");
  // 16777216 of 41943040 bytes is 16 of 40 MiB, hence 40.0%; 47185920 of 31457280 is 45 of 30 MiB,
  // hence 150.0%. An empty line stands for no report.
  const struct {
    int64_t size;
    uint64_t bytes_read;
    const char *line;
  } cases[] = {
      {41943040, 1048575, ""},  // before the first mebibyte: nothing
      {41943040, 16777216, "Processing file: /data/big.log  (40.0% of 40.0 MB)"},
      {31457279, 16777216, ""},  // just under 30 MiB: no line
      {31457280, 47185920, "Processing file: /data/big.log  (150.0% of 30.0 MB)"},  // a decompressed file may pass 100%
  };
  for (const auto &c : cases)
    EXPECT_EQ(scan_progress_text(path, c.size, c.bytes_read), QString::fromLatin1(c.line)) << c.bytes_read;
}

TEST(PrivateFolders, WorkFolderIsFreshAndPrivate) {
  Scratch scratch;
  const QString preferred = scratch.path(QStringLiteral("tmp/jyqtmp"));
  // Writing the file also makes the folder, so the reset meets one that is both filled and, after
  // the chmod, readable by others.
  scratch.write(QStringLiteral("tmp/jyqtmp/left-over.txt"), "from the last job");
  ::chmod(QFile::encodeName(preferred).constData(), 0755);
  reset_work_folder();
  EXPECT_EQ(work_folder_path(), preferred);
  EXPECT_TRUE(QDir(preferred).isEmpty());
  struct stat st {};
  ASSERT_EQ(lstat(QFile::encodeName(preferred).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Empty and private already, it is kept as it is; empty but open to others, it is made private.
  const ino_t kept = st.st_ino;
  reset_work_folder();
  ASSERT_EQ(lstat(QFile::encodeName(preferred).constData(), &st), 0);
  // The same inode means that the folder was not deleted and made anew.
  EXPECT_EQ(st.st_ino, kept);
  ::chmod(QFile::encodeName(preferred).constData(), 0711);
  reset_work_folder();
  ASSERT_EQ(lstat(QFile::encodeName(preferred).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QDir(preferred).isEmpty());
}

TEST(PrivateFolders, WorkFolderNameTakenBySomeoneElseOrALinkIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  Scratch scratch;
  const QString preferred = scratch.path(QStringLiteral("tmp/jyqtmp"));
  const QString target = scratch.path(QStringLiteral("target"));
  scratch.write(QStringLiteral("target/keep.txt"), "someone else's");
  const QByteArray at = QFile::encodeName(preferred);

  // A link planted where the work folder goes.
  ASSERT_EQ(symlink(QFile::encodeName(target).constData(), at.constData()), 0);
  reset_work_folder();
  QString chosen = work_folder_path();
  EXPECT_NE(chosen, preferred);
  EXPECT_TRUE(chosen.startsWith(preferred + QStringLiteral("-")));
  // Emptying the folder through the link would have deleted keep.txt in the target, so both the
  // link and the file behind it are checked.
  EXPECT_TRUE(QFileInfo(preferred).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep.txt")));
  struct stat st {};
  ASSERT_EQ(lstat(QFile::encodeName(chosen).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder of another user at that name.
  ASSERT_EQ(::unlink(at.constData()), 0);
  // The link has to be gone by now, or this write would go through it into the target folder.
  scratch.write(QStringLiteral("tmp/jyqtmp/theirs.txt"), "theirs");
  // Root may open and empty this folder whatever its mode, so only a look at the owner can keep
  // the reset away from it.
  ASSERT_EQ(::chown(at.constData(), 65534, 65534), 0);
  reset_work_folder();
  EXPECT_NE(work_folder_path(), preferred);
  EXPECT_TRUE(QFileInfo::exists(preferred + QStringLiteral("/theirs.txt")));
  EXPECT_FALSE(QFileInfo::exists(chosen));  // the earlier alternative was removed
  // Taken over only now, because the check above still needs the name of the first alternative.
  chosen = work_folder_path();

  // Once the name is free again, it is ours again.
  ASSERT_EQ(::chown(at.constData(), 0, 0), 0);
  reset_work_folder();
  EXPECT_EQ(work_folder_path(), preferred);
  EXPECT_FALSE(QFileInfo::exists(chosen));
}

TEST(PrivateFolders, WorkFolderInUseByAnotherCopyIsLeftAlone) {
  Scratch scratch;
  const QString preferred = scratch.path(QStringLiteral("tmp/jyqtmp"));
  scratch.write(QStringLiteral("tmp/jyqtmp/converted.txt"), "another copy's converted file");
  // Another running copy of the program holds the work folder while its job runs.
  const int theirs = ::open(QFile::encodeName(preferred).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(theirs, 0);
  // A flock belongs to the open descriptor, not to the process, so a second open of the folder
  // meets it as a foreign lock. That lets one process play both copies.
  ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);
  reset_work_folder();
  EXPECT_NE(work_folder_path(), preferred);
  EXPECT_TRUE(QFileInfo::exists(preferred + QStringLiteral("/converted.txt")));
  // The private alternative goes with the job that made it, and no other takes its place.
  const QString alternative = work_folder_path();
  release_private_work_folder();
  EXPECT_FALSE(QFileInfo::exists(alternative));
  EXPECT_EQ(scratch.temp_entries(), QStringList{QStringLiteral("jyqtmp")});
  ::close(theirs);
  // Once that copy has finished, the folder is ours again.
  reset_work_folder();
  // Closing the descriptor dropped the other lock, so the usual name can be taken and its old
  // content cleared.
  EXPECT_EQ(work_folder_path(), preferred);
  EXPECT_TRUE(QDir(preferred).isEmpty());
  // At the end of our job it is emptied and let go: another copy may take it now.
  scratch.write(QStringLiteral("tmp/jyqtmp/ours.txt"), "converted");
  release_private_work_folder();
  EXPECT_TRUE(QDir(preferred).isEmpty());
  EXPECT_FALSE(folder_locked_elsewhere(preferred));
}

TEST(PrivateFolders, ExtractionFoldersAreNewAndPrivate) {
  Scratch scratch;
  // Both values of the argument have to give a folder of the same form, place and mode.
  const QString first = make_extraction_folder(false), second = make_extraction_folder(true);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  for (const QString &folder : {first, second}) {
    EXPECT_EQ(QFileInfo(folder).absolutePath(), scratch.path(QStringLiteral("tmp")));
    // Nine digits, an underscore and a number, as in 101500123_1. The clean-up of left-over
    // folders goes by this form too, so the two have to change together.
    EXPECT_TRUE(QFileInfo(folder).fileName().contains(QRegularExpression(QStringLiteral("^\\d{9}_\\d+$"))))
        << folder.toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // A name that exists already is never handed out.
  EXPECT_FALSE(create_private_folder(first));
}

}  // namespace
