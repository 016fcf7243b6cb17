// RAR archives libarchive cannot finish are unpacked by our RAR helper program, then by unar;
// what they write is kept to the rules our own unpacking keeps (no links, no special files,
// private, nothing outside), within the budget, the stop request and the time bound.
#include "convert/unar_unpack.h"
#include "convert/unpack_budget.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

using test_support::fixture;
using test_support::read_file;
using test_support::write_file;

namespace {

using Tree = std::map<std::string, std::string>;

// Everything below root with its kind and mode: "file 600: content", "dir 700", "link", "other".
Tree tree_of(const QString &root) {
  Tree entries;
  // Hidden and System make dot files, dangling links and special files show up, so a leftover of
  // these kinds fails the comparison instead of going unseen. Links to folders are listed but not
  // entered, because FollowSymlinks is not set.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat info {};
    // lstat reports a link itself, where stat would report its target and hide the link. The path
    // is encoded to the file system's own bytes first. If the call fails, the zeroed info matches
    // no kind below and the entry stays "other".
    lstat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type and set-id bits, and base 8 gives the usual notation: 0100600
    // becomes "600".
    const std::string mode = QString::number(info.st_mode & 0777, 8).toStdString();
    std::string kind = "other";
    if (S_ISLNK(info.st_mode)) kind = "link";
    else if (S_ISDIR(info.st_mode)) kind = "dir " + mode;
    else if (S_ISREG(info.st_mode)) kind = "file " + mode + ": " + read_file(path).toStdString();
    // Keys are relative to root, so a whole tree can be compared with a literal one, wherever the
    // temporary folder lies.
    entries[QDir(root).relativeFilePath(path).toStdString()] = kind;
  }
  return entries;
}

QString container(const char *name) { return fixture(QStringLiteral("containers/") + name); }

TEST(UnarUnpack, SolidRar4IsUnpackedWhole) {
  QTemporaryDir scratch;
  const HelperUnpackOutcome outcome = unpack_with_unar(container("rar4-solid.rar"), scratch.path(), 60000, nullptr, nullptr);
  EXPECT_TRUE(outcome.ran);
  EXPECT_TRUE(outcome.complete);
  const Tree unpacked = tree_of(scratch.path());
  // Exactly two entries here, and both names found below, together rule out stray files.
  ASSERT_EQ(unpacked.size(), 2u);
  for (const char *name : {"stest1.txt", "stest2.txt"}) {
    ASSERT_TRUE(unpacked.count(name)) << name;
    // "file 600: " is 10 characters long, so this checks kind and mode and leaves the content out;
    // the length is checked on the next line.
    EXPECT_EQ(unpacked.at(name).substr(0, 10), "file 600: ") << name;
    EXPECT_EQ(QFileInfo(scratch.filePath(name)).size(), 2048) << name;
  }
}

TEST(RarHelper, SolidRar4IsUnpackedWholeAndNamesStayInside) {
  QTemporaryDir scratch;
  // Unlike the folders given to unpack_with_unar, this one does not exist yet, so the call has to
  // create it.
  const QString solid = scratch.filePath("solid");
  const HelperUnpackOutcome outcome = unpack_with_rar_helper(container("rar4-solid.rar"), solid, 60000, nullptr, nullptr);
  EXPECT_TRUE(outcome.ran);
  EXPECT_TRUE(outcome.complete);
  const Tree unpacked = tree_of(solid);
  ASSERT_EQ(unpacked.size(), 2u);
  for (const char *name : {"stest1.txt", "stest2.txt"}) {
    ASSERT_TRUE(unpacked.count(name)) << name;
    EXPECT_EQ(unpacked.at(name).substr(0, 10), "file 600: ") << name;
    EXPECT_EQ(QFileInfo(solid + "/" + name).size(), 2048) << name;
  }

  // Names that climb out or start at the root are written inside, as our own unpacking writes them.
  QFile::remove("/tmp/corvane-fixture-rar-absolute.txt");
  const QString climbing = scratch.filePath("climbing");
  EXPECT_TRUE(unpack_with_rar_helper(fixture("archives/rar_entry_climbs_out.rar"), climbing, 60000, nullptr, nullptr)
                  .complete);
  // The whole tree is compared, so an extra entry fails too. The absolute name keeps its folders
  // but is rooted in the target, which is why a private "tmp" folder appears there.
  EXPECT_EQ(tree_of(climbing), (Tree{{"climbed_from_rar.txt", "file 600: climbed out\n"},
                                     {"tmp", "dir 700"},
                                     {"tmp/corvane-fixture-rar-absolute.txt", "file 600: absolute\n"},
                                     {"kept.txt", "file 600: kept\n"}}));
  // The file was removed before unpacking, so a leftover from an earlier run cannot fail this
  // check.
  EXPECT_FALSE(QFileInfo::exists("/tmp/corvane-fixture-rar-absolute.txt"));
  // A name that climbed one level would land beside the target folder, in scratch. entryList sorts
  // by name, hence "climbing" before "solid".
  EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"climbing", "solid"}));

  // Cut short, or no RAR at all: not complete, and what could be read is there.
  const QByteArray whole = read_file(container("rar4-solid.rar"));
  // Multiplying before dividing matters in integers: 1000 bytes give 800, while 4 / 5 taken first
  // would give 0.
  write_file(scratch.filePath("cut.rar"), whole.left(whole.size() * 4 / 5));
  EXPECT_FALSE(unpack_with_rar_helper(scratch.filePath("cut.rar"), scratch.filePath("cut"), 60000, nullptr, nullptr)
                   .complete);
  write_file(scratch.filePath("plain.rar"), "not an archive\n");
  const HelperUnpackOutcome foreign =
      unpack_with_rar_helper(scratch.filePath("plain.rar"), scratch.filePath("foreign"), 60000, nullptr, nullptr);
  // ran and complete are separate answers: the helper did start, but it had nothing it could
  // finish.
  EXPECT_TRUE(foreign.ran);
  EXPECT_FALSE(foreign.complete);
}

TEST(UnarUnpack, LinksAndSpecialFilesAreRemovedAndNothingLandsOutside) {
  QTemporaryDir scratch;
  const QString folder = scratch.filePath("out");
  ASSERT_TRUE(QDir().mkdir(folder));
  QFile::remove("/tmp/corvane-fixture-unar-through-link.txt");
  const HelperUnpackOutcome outcome = unpack_with_unar(container("tar_links_and_specials.tar"), folder, 60000, nullptr, nullptr);
  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.complete);  // the file through the link was refused
  // No link is left, and the pipe entry is a plain empty file, since tree_of would call a real
  // pipe "other". Steps to a parent folder become folders named __Parent__, so climbed.txt stays
  // two levels down inside the target.
  EXPECT_EQ(tree_of(folder), (Tree{{"ok.txt", "file 600: ordinary: ok.file@fjordline.org\n"},
                                   {"pipe", "file 600: "},
                                   {"__Parent__", "dir 700"},
                                   {"__Parent__/__Parent__", "dir 700"},
                                   {"__Parent__/__Parent__/climbed.txt", "file 600: climbed: climbed.file@fjordline.org\n"}}));
  EXPECT_FALSE(QFileInfo::exists("/tmp/corvane-fixture-unar-through-link.txt"));
  EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out"});
}

TEST(UnarUnpack, BudgetStopAndTimeEndIt) {
  QTemporaryDir scratch;
  // 32 MiB of zeros in a tar: each file is bounded to what the budget has left.
  {
    QFile zeros(scratch.filePath("zeros.bin"));
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
    // resize sets the length without writing the zeros, and the enclosing block closes the file
    // before tar reads it.
    ASSERT_TRUE(zeros.resize(qint64{32} << 20));
  }
  const QString zeros = scratch.filePath("zeros.tar");
  // With -C the entry is stored as plain "zeros.bin", so it unpacks straight into the target
  // folder.
  ASSERT_EQ(QProcess::execute("tar", {"-C", scratch.path(), "-cf", zeros, "zeros.bin"}), 0);
  QFile::remove(scratch.filePath("zeros.bin"));
  // 1 << 20 is 1048576 bytes, one thirty-second of the file's 33554432, so the unpacking cannot
  // finish within it.
  UnpackBudget budget(1 << 20);
  const QString cut = scratch.filePath("cut");
  ASSERT_TRUE(QDir().mkdir(cut));
  const HelperUnpackOutcome outcome = unpack_with_unar(zeros, cut, 60000, nullptr, &budget);
  EXPECT_TRUE(outcome.cut);
  EXPECT_FALSE(outcome.complete);
  EXPECT_TRUE(budget.exhausted());
  EXPECT_LE(QFileInfo(cut + "/zeros.bin").size(), 1 << 20);

  // A stop request ends it at once.
  const QString stopped = scratch.filePath("stopped");
  ASSERT_TRUE(QDir().mkdir(stopped));
  QElapsedTimer clock;
  clock.start();
  // The callback answers true from its first call, so the stop request already stands when the
  // unpacking begins.
  EXPECT_FALSE(unpack_with_unar(container("rar4-solid.rar"), stopped, 60000, [] { return true; }, nullptr).complete);
  // elapsed counts milliseconds; 20 seconds leaves room for a slow machine.
  EXPECT_LT(clock.elapsed(), 20000);

  // Something that is not an archive at all: unar runs and fails, and nothing is left.
  const QString foreign = scratch.filePath("foreign");
  ASSERT_TRUE(QDir().mkdir(foreign));
  write_file(scratch.filePath("plain.rar"), "not an archive\n");
  EXPECT_FALSE(unpack_with_unar(scratch.filePath("plain.rar"), foreign, 60000, nullptr, nullptr).complete);
  EXPECT_TRUE(tree_of(foreign).empty());
}

// Each file pair below is one case of the merge, and all results are read from ours, the second
// argument and the tree that is changed.
TEST(UnarUnpack, MergeKeepsTheLongerCopyOfEachFile) {
  QTemporaryDir scratch;
  const QString ours = scratch.filePath("ours");
  const QString theirs = scratch.filePath("theirs");
  write_file(ours + "/cut.txt", "cut");
  // 31 bytes against 3, so their copy must replace ours.
  write_file(theirs + "/cut.txt", "cut short by damage, whole here");
  write_file(ours + "/whole.txt", "whole in both");
  write_file(theirs + "/whole.txt", "whole in both");
  write_file(ours + "/longer.txt", "longer in ours");
  // 7 bytes against 14, so ours must survive; a merge that simply overwrote would fail here.
  write_file(theirs + "/longer.txt", "shorter");
  // ours has no "sub" folder, so the merge has to create it.
  write_file(theirs + "/sub/only_theirs.txt", "only theirs");
  ASSERT_TRUE(QDir().mkpath(ours + "/blocked"));
  write_file(theirs + "/blocked", "a file where ours has a folder");
  merge_unpacked_trees(theirs, ours);
  EXPECT_EQ(read_file(ours + "/cut.txt"), "cut short by damage, whole here");
  EXPECT_EQ(read_file(ours + "/whole.txt"), "whole in both");
  EXPECT_EQ(read_file(ours + "/longer.txt"), "longer in ours");
  EXPECT_EQ(read_file(ours + "/sub/only_theirs.txt"), "only theirs");
  // When the kinds clash, length does not count: the folder in ours stays.
  EXPECT_TRUE(QFileInfo(ours + "/blocked").isDir());
}

}  // namespace
