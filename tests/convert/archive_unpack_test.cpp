// Unpacking ZIP-family and RAR archives into a folder: what lands there, what is
// skipped, and that no entry, however named, writes outside the folder.
#include "convert/archive_extract.h"
#include "convert/archive_reader.h"
#include "convert/archive_unpack.h"
#include "convert/builtin_converters.h"
#include "convert/helper_tools.h"
#include "convert/unpack_budget.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using test_support::fixture;
using test_support::read_file;
using test_support::write_file;

namespace {

// Relative path -> content, as plain strings so a failure prints readably.
using Tree = std::map<std::string, std::string>;

QString archive(const QString &name) { return fixture("archives/" + name); }

// Everything below root, links not followed ("<dir>", "<link>", "<special>" for what is
// neither a folder, a link nor a regular file).
Tree tree_of(const QString &root) {
  // Tests compare this map whole, so an unexpected extra entry fails them just as a missing one
  // does. An empty map means either that root is empty or that it does not exist, and tests that
  // care about the difference check the folder itself.
  Tree entries;
  // Hidden brings in dot files, and System brings in pipes, devices and links whose target is
  // missing. Without them such leftovers would go unseen and the comparisons would pass wrongly.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const std::string relative = QDir(root).relativeFilePath(info.filePath()).toStdString();
    // The link test must come first, because `isDir` and `isFile` answer for what a link points
    // to. A link to a folder would otherwise be recorded as "<dir>" and pass for a real one.
    if (info.isSymLink()) entries[relative] = "<link>";
    else if (info.isDir()) entries[relative] = "<dir>";
    else if (info.isFile()) entries[relative] = read_file(info.filePath()).toStdString();
    else entries[relative] = "<special>";
  }
  return entries;
}

// Paths the hostile fixtures aim at outside any extraction folder.
const char *const kOutsideTargets[] = {
    "/tmp/corvane-fixture-absolute-escape.txt", "/tmp/corvane-fixture-through-link.txt",
    "/tmp/corvane-fixture-rar-absolute.txt", "/tmp/corvane-fixture-rar-through-link.txt"};

// Every test runs with a fresh scratch folder that is removed afterwards. The paths in
// `kOutsideTargets` and the process environment outlive a test, so `SetUp` and `TearDown` deal
// with those.
class ArchiveUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file left at one of these fixed paths by an earlier run would make
    // `expect_nothing_outside` fail although the current run wrote nothing there.
    for (const char *target : kOutsideTargets) QFile::remove(target);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once and skips its own unset, and the variable would
    // then change the password for later tests in the same process.
    qunsetenv("CORVANE_ZIP_PASSWORD");
  }
  // The extraction folder sits alone in a scratch folder, so anything written beside it shows.
  QString folder() const { return scratch.filePath("141503027_3"); }
  // Requires that `folder()` exists and is the only thing in scratch. A test that unpacks into
  // sibling folders such as "docx" or "other" cannot call this, since those names would count as
  // escapes.
  void expect_nothing_outside() const {
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"141503027_3"});
    for (const char *target : kOutsideTargets) EXPECT_FALSE(QFileInfo::exists(target)) << target;
  }

  QTemporaryDir scratch;
};

TEST_F(ArchiveUnpack, ZipFamilyUnpacksEveryEntryWithItsFolders) {
  ASSERT_TRUE(unzip_folder(archive("tree.zip"), folder()));
  const Tree expected = {
      {"top.txt", "top level\n"},
      {"word", "<dir>"},
      {"word/document.xml", "<w:t>reach nested.person@example.com</w:t>\n"},
      {"word/_rels", "<dir>"},
      {"word/_rels/document.xml.rels", "<Relationships/>\n"},
      {"empty", "<dir>"}};
  EXPECT_EQ(tree_of(folder()), expected);

  // Ours alone: the folder and what is in it.
  struct stat info {};
  // The permission bits are masked out of `st_mode`, which also holds the file type. Folders must
  // come out as 0700, whether the top one or one made for an entry, and files as 0600, without the
  // execute bit.
  ASSERT_EQ(stat(QFile::encodeName(folder()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(QFile::encodeName(folder() + "/word").constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(QFile::encodeName(folder() + "/word/document.xml").constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An office file is a ZIP like any other.
  const QString docx_folder = scratch.filePath("docx");
  ASSERT_TRUE(unzip_folder(archive("tree.docx"), docx_folder));
  EXPECT_EQ(read_file(docx_folder + "/word/document.xml"), "<w:t>reach nested.person@example.com</w:t>\n");
}

TEST_F(ArchiveUnpack, EncryptedEntriesOpenOnlyWithTheConfiguredPassword) {
  ASSERT_TRUE(unzip_folder(archive("encrypted_with_default_password.zip"), folder()));
  // One archive holds both an encrypted and a plain entry, which shows that the password is
  // applied entry by entry and does not disturb the unencrypted one.
  EXPECT_EQ(tree_of(folder()), (Tree{{"secret.txt", "secret: hidden.person@example.com\n"},
                                                             {"plain.txt", "plain: open.person@example.com\n"}}));

  // Another password: that entry is skipped, without a question and without a leftover.
  const QString other = scratch.filePath("other");
  // The call still returns true when an entry cannot be decrypted. The exact comparison below also
  // rules out an empty or partial secret.txt.
  ASSERT_TRUE(unzip_folder(archive("encrypted_with_other_password.zip"), other));
  EXPECT_EQ(tree_of(other), (Tree{{"plain.txt", "plain: open.person@example.com\n"}}));

  // The password is a setting.
  qputenv("CORVANE_ZIP_PASSWORD", "not-the-default");
  EXPECT_EQ(zip_password(), "not-the-default");
  const QString configured = scratch.filePath("configured");
  ASSERT_TRUE(unzip_folder(archive("encrypted_with_other_password.zip"), configured));
  EXPECT_EQ(read_file(configured + "/secret.txt"), "secret: hidden.person@example.com\n");
  qunsetenv("CORVANE_ZIP_PASSWORD");
  EXPECT_EQ(zip_password(), "QZVJ");
}

TEST_F(ArchiveUnpack, ExistingFilesAreReplaced) {
  ASSERT_TRUE(unzip_folder(archive("tree.zip"), folder()));
  // The old text is 45 bytes and the entry 10. Writing over it without truncating would leave 35
  // old bytes behind the new ones, which the exact comparison would catch.
  write_file(folder() + "/top.txt", "an older and much longer text than the entry\n");
  ASSERT_TRUE(unzip_folder(archive("tree.zip"), folder()));
  EXPECT_EQ(read_file(folder() + "/top.txt"), "top level\n");

  // When two entries share a name, the later one in the archive wins, by the same replacing as for
  // a file that was there before.
  ASSERT_TRUE(unzip_folder(archive("zip_same_name_twice.zip"), scratch.filePath("twice")));
  EXPECT_EQ(read_file(scratch.filePath("twice/dup.txt")), "second\n");
}

TEST_F(ArchiveUnpack, DamagedOrForeignInputGivesWhatCanBeRead) {
  // Damage in some entries does not turn the result false, so a true from `unzip_folder` does not
  // promise that everything was read.
  ASSERT_TRUE(unzip_folder(archive("damaged.zip"), folder()));
  EXPECT_EQ(read_file(folder() + "/plain.txt"), "plain: open.person@example.com\n");
  // A checksum mismatch keeps the bytes as read, which are still worth scanning.
  EXPECT_EQ(QFileInfo(folder() + "/noise.bin").size(), 20000);

  // For ZIP even a file that is no archive gives true with nothing unpacked, whereas
  // `unrar_folder` gives false for a file of another kind.
  ASSERT_TRUE(unzip_folder(archive("not_an_archive.zip"), scratch.filePath("foreign")));
  EXPECT_TRUE(tree_of(scratch.filePath("foreign")).empty());

  // Only the entry whose name cannot be used is lost, and the one with the short name is still
  // unpacked.
  ASSERT_TRUE(unzip_folder(archive("zip_name_too_long.zip"), scratch.filePath("long")));
  EXPECT_EQ(tree_of(scratch.filePath("long")), (Tree{{"short.txt", "short\n"}}));

  // Both archives unpack well into other folders in these tests, so the false here comes from the
  // target "x" alone.
  EXPECT_FALSE(unzip_folder(archive("tree.zip"), "x"));
  EXPECT_FALSE(unrar_folder(archive("stored.rar"), "x"));
}

TEST_F(ArchiveUnpack, NamesThatClimbOutLandInsideWithTheirContent) {
  // Parts that climb are dropped, not resolved: "a/../../climbed_nested.txt" loses both ".." and
  // keeps "a", giving "a/climbed_nested.txt". An absolute name loses its leading slash and becomes
  // a path below the folder. The content of each entry repeats its stored name, so the comparison
  // ties every file to the name it came from.
  ASSERT_TRUE(unzip_folder(archive("zip_names_climb_out.zip"), folder()));
  EXPECT_EQ(tree_of(folder()),
            (Tree{{"tmp", "<dir>"},
                  {"tmp/corvane-fixture-absolute-escape.txt",
                   "escape attempt /tmp/corvane-fixture-absolute-escape.txt\n"},
                  {"a", "<dir>"},
                  {"a/climbed_nested.txt", "escape attempt a/../../climbed_nested.txt\n"},
                  {"climbed_backslash.txt", "escape attempt ..\\climbed_backslash.txt\n"},
                  {"ok", "<dir>"},
                  {"ok/inside.txt", "escape attempt ok/inside.txt\n"}}));
  expect_nothing_outside();

  // Cleared between archives because the comparison is exact and files of the previous archive
  // would count as extra. The same folder is reused so that scratch still holds a single entry for
  // `expect_nothing_outside`.
  QDir(folder()).removeRecursively();
  ASSERT_TRUE(unzip_folder(archive("zip_entry_climbs_out.zip"), folder()));
  EXPECT_EQ(tree_of(folder()),
            (Tree{{"climbed.txt", "climbed out\n"}, {"plain.txt", "plain: open.person@example.com\n"}}));
  expect_nothing_outside();

  QDir(folder()).removeRecursively();
  ASSERT_TRUE(unrar_folder(archive("rar_entry_climbs_out.rar"), folder()));
  EXPECT_EQ(tree_of(folder()), (Tree{{"climbed_from_rar.txt", "climbed out\n"},
                                     {"tmp", "<dir>"},
                                     {"tmp/corvane-fixture-rar-absolute.txt", "absolute\n"},
                                     {"kept.txt", "kept\n"}}));
  expect_nothing_outside();
}

TEST_F(ArchiveUnpack, LinkEntriesAreNeitherCreatedNorFollowed) {
  // The files meant to go through the links land in plain folders inside.
  ASSERT_TRUE(unzip_folder(archive("zip_link_entry.zip"), folder()));
  // "outside" and "updir" are the names of the link entries. Seeing "<dir>" and not "<link>" shows
  // that no link was made, so the later entries had nothing to pass through and got ordinary
  // folders.
  EXPECT_EQ(tree_of(folder()),
            (Tree{{"plain.txt", "plain: open.person@example.com\n"},
                                           {"outside", "<dir>"},
                                           {"outside/corvane-fixture-through-link.txt", "written through a link\n"},
                                           {"updir", "<dir>"},
                                           {"updir/climbed_through_updir.txt", "written through a link\n"}}));
  expect_nothing_outside();

  QDir(folder()).removeRecursively();
  ASSERT_TRUE(unrar_folder(archive("rar_link_entry.rar"), folder()));
  EXPECT_EQ(tree_of(folder()),
            (Tree{{"kept.txt", "kept\n"},
                                           {"outside", "<dir>"},
                                           {"outside/corvane-fixture-rar-through-link.txt", "through\n"}}));
  expect_nothing_outside();
}

TEST_F(ArchiveUnpack, SpecialEntriesAreNotCreated) {
  // libarchive reports the pipe as an empty regular file, which is harmless; the device is left out.
  ASSERT_TRUE(unzip_folder(archive("zip_special_entries.zip"), folder()));
  // A real pipe would show as "<special>", so the empty string confirms a regular file of no
  // bytes.
  EXPECT_EQ(tree_of(folder()), (Tree{{"ok.txt", "ordinary\n"}, {"pipe", ""}}));
}

TEST_F(ArchiveUnpack, NothingIsWrittenOnceTheDeadlineHasPassedOrAStopIsRequested) {
  const std::atomic<int> stop{1};
  ExtractBounds past_deadline;
  // The steady clock never runs backwards, so this moment has been reached by the time unpacking
  // looks at it.
  past_deadline.deadline = std::chrono::steady_clock::now();
  ExtractBounds stopped;
  stopped.stop = &stop;
  // The list holds copies of the bounds, but the copied pointer still refers to `stop`, which
  // lives until the test ends. Each round sets one condition only, so the deadline and the stop
  // request are each shown to be enough alone.
  for (const ExtractBounds &bounds : {past_deadline, stopped}) {
    QDir(folder()).removeRecursively();
    // `cut` sets an interrupted run apart from a damaged archive or one of another kind, which the
    // bool of `unzip_folder` and `unrar_folder` cannot express.
    EXPECT_EQ(unpack_archive(archive("stored.rar"), ArchiveKind::rar, folder(), bounds), UnpackEnd::cut);
    EXPECT_EQ(unpack_archive(archive("tree.zip"), ArchiveKind::zip, folder(), bounds), UnpackEnd::cut);
    EXPECT_TRUE(tree_of(folder()).empty());
  }
}

TEST_F(ArchiveUnpack, FolderThatIsNotOursIsRefused) {
  // Someone else's folder (here: one readable by others), and a link planted at the path.
  ASSERT_TRUE(QDir().mkpath(folder()));
  // Set explicitly because the mode `mkpath` gives depends on the umask. The owner keeps full
  // access, so the refusal cannot come from a failed write, and `tree_of` can still list the
  // folder.
  ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
  EXPECT_FALSE(unzip_folder(archive("tree.zip"), folder()));
  EXPECT_FALSE(unrar_folder(archive("stored.rar"), folder()));
  EXPECT_TRUE(tree_of(folder()).empty());

  const QString target = scratch.filePath("target");
  ASSERT_TRUE(QDir().mkpath(target));
  // The target gets the 0700 that unpacking itself uses, which leaves the link as the only reason
  // to refuse. The tree is then read from the target, where files would land had the link been
  // followed.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(QFile::link(target, scratch.filePath("planted")));
  EXPECT_FALSE(unzip_folder(archive("tree.zip"), scratch.filePath("planted")));
  EXPECT_TRUE(tree_of(target).empty());
}

TEST_F(ArchiveUnpack, RarUnpacksIntoTheFolderItCreates) {
  // Neither "new" nor "new/parent" exists beforehand, so missing parents are created along with
  // the folder.
  ASSERT_TRUE(unrar_folder(archive("stored.rar"), scratch.filePath("new/parent/rar")));
  EXPECT_EQ(tree_of(scratch.filePath("new/parent/rar")),
            (Tree{{"folder", "<dir>"},
                                           {"folder/inner.txt", "inner: rar.person@example.com\n"},
                                           {"top.txt", "top of the rar\n"}}));

  // Not a RAR archive: false, as a missing tool was, and no folder.
  EXPECT_FALSE(unrar_folder(archive("tree.zip"), folder()));
  EXPECT_FALSE(unrar_folder(archive("no such file.rar"), folder()));
  // Both failed calls aimed at the same folder, so this one check covers the two of them: the
  // folder may be made only once the input has proved to be a RAR archive.
  EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(ArchiveUnpack, UnpackingStopsWhereTheBudgetEnds) {
  UnpackBudget budget(100000);
  ExtractBounds bounds;
  bounds.budget = &budget;
  // The entry holds 1048576 bytes, over ten times the budget of 100000. Running out is not a
  // failure: the call returns true and the file keeps the part written so far, a prefix of the
  // real content.
  ASSERT_TRUE(unzip_folder(archive("zip_one_mebibyte_of_zeros.zip"), folder(), bounds));
  const qint64 size = QFileInfo(folder() + "/zeros.bin").size();
  EXPECT_GT(size, 0);
  EXPECT_LE(size, 100000);
  EXPECT_TRUE(budget.exhausted());
  EXPECT_EQ(read_file(folder() + "/zeros.bin"), QByteArray(size, '\0'));
}

TEST_F(ArchiveUnpack, ManyEmptyEntriesMeetTheBudgetToo) {
  // Empty files add no content bytes, so entries themselves must cost something for this budget to
  // run out. At 4096 bytes an entry, 262144 bytes pay for 64 entries, which is the upper bound
  // checked below.
  UnpackBudget budget(64 * 4096);
  ExtractBounds bounds;
  bounds.budget = &budget;
  ASSERT_TRUE(unzip_folder(archive("zip_many_empty_entries.zip"), folder(), bounds));
  EXPECT_TRUE(budget.exhausted());
  const Tree unpacked = tree_of(folder());
  EXPECT_GT(unpacked.size(), 20u);  // the 20 folders and the first files
  EXPECT_LE(unpacked.size(), 64u);
  expect_nothing_outside();
}

TEST_F(ArchiveUnpack, SevenZipMembersLandAsFiles) {
  // `unpack_archive` is called directly here because its result tells a complete run from a
  // damaged or foreign archive.
  EXPECT_EQ(unpack_archive(archive("two_members.7z"), ArchiveKind::seven_zip, folder(), {}), UnpackEnd::complete);
  EXPECT_EQ(tree_of(folder()), (Tree{{"first.txt", "first member: one@example.com\n"},
                                     {"second.txt", "second member: two@example.com\n"}}));
  // Without its password an encrypted archive gives nothing, and says it was not read whole.
  EXPECT_EQ(unpack_archive(archive("encrypted.7z"), ArchiveKind::seven_zip, scratch.filePath("encrypted"), {}),
            UnpackEnd::damaged);
  EXPECT_TRUE(tree_of(scratch.filePath("encrypted")).empty());
  // A ZIP offered as 7z is turned down before the folder is created, so the caller can try another
  // kind without cleaning up first.
  EXPECT_EQ(unpack_archive(archive("tree.zip"), ArchiveKind::seven_zip, scratch.filePath("zip"), {}),
            UnpackEnd::not_this_kind);
  EXPECT_FALSE(QFileInfo::exists(scratch.filePath("zip")));
}

}  // namespace
