// One job over small trees made from real files: what is found, what is written, what is said.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert/file_dispatch.h"
#include "job/job_context.h"
#include "job/job_runner.h"
#include "support/test_support.h"

using job_test::JobResult;
using job_test::Scratch;
using ::testing::IsSupersetOf;
using ::testing::StartsWith;

namespace {

// Runs whole jobs over small trees and compares the output file, the status lines and the
// temporary folder with what the inputs should give. run_job takes the inputs and the output path,
// and can also take a callback for status lines and one that adjusts the job before it runs. Tests
// that depend on the order of files set one worker there. stop_flag and the environment are shared
// by the whole process, so a test that changes them puts them back before its checks can end it
// early.
const QRegularExpression summary_pattern(
    QStringLiteral("^(\\d+) addresses found in (\\d+) files\\. Time used: \\d+\\.\\d seconds$"));

// Returns -1 when the last message is not a normal summary, such as a write error, so that a
// failed job cannot pass for one that read 0 files. The first group of the pattern holds the
// addresses, the second the files.
int summary_files(const JobResult &r) {
  const auto m = summary_pattern.match(r.summary());
  return m.hasMatch() ? m.captured(2).toInt() : -1;
}

// A QSet has no fixed order; sorting makes the comparison and the text of a failure the same on
// each run.
std::vector<QString> sorted(const QSet<QString> &set) {
  std::vector<QString> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(JobEndToEnd, EveryKindOfFileGivesItsAddresses) {
  Scratch scratch;
  const QString tree = scratch.copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("kinds"));
  // Placed inside the copied folder, so the walk finds the message like the other files and it
  // counts among the nine.
  scratch.copy_fixture(QStringLiteral("msg_nested_storages.msg"), QStringLiteral("kinds/message.msg"));
  const JobResult r = job_test::run_job({tree}, scratch.path(QStringLiteral("out.txt")));

  ASSERT_TRUE(r.written);
  // Each address occurs under one kind of file, so a missing one points to the conversion that
  // failed; the second field names it in the failure text.
  const struct {
    const char *address;
    const char *from;
  } expected[] = {
      {"anna.keller@harbourview.org", "plain text"},
      {"bruno.lind@harbourview.org", "file without extension"},
      {"clara.moss@harbourview.org", "gzip"},
      {"dora.finch@harbourview.org", "tar.gz (scanned as tar)"},
      {"emil.stone@harbourview.org", "zip inside zip"},
      {"frank.hale@harbourview.org", "docx"},
      {"gina.rowe@harbourview.org", "pdf"},
      {"jonas.berg@harbourview.org", "eml header"},
      {"hanna.voss@harbourview.org", "eml quoted-printable part"},
      {"ida.brandt@harbourview.org", "eml base64 part"},
      {"maja.fors@harbour-bakery.com", "msg body"},
      {"karen.moe@harbour-bakery.com", "msg recipient stream"},
  };
  const QSet<QString> found = r.addresses();
  for (const auto &e : expected)
    EXPECT_TRUE(found.contains(QString::fromLatin1(e.address))) << e.address << " from " << e.from;
  // Files inside archives are not counted; the nine files of the folder are.
  EXPECT_EQ(summary_files(r), 9) << r.summary().toStdString();
  // Every extraction folder is gone; only the work folder stays.
  EXPECT_EQ(scratch.temp_entries(), QStringList{QStringLiteral("jyqtmp")});
}

TEST(JobEndToEnd, OutputFileFormat) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org and bruno.lind@harbourview.org\n");
  // The same address twice more, once in another case. The four occurrences in both files have to
  // come out as two addresses.
  const QString b = scratch.write(QStringLiteral("b.csv"), "Anna.Keller@Harbourview.org,anna.keller@harbourview.org\n");
  const QString out = scratch.path(QStringLiteral("out.txt"));
  const JobResult r = job_test::run_job({a, b}, out);

  ASSERT_TRUE(r.written);
  EXPECT_THAT(r.summary().toStdString(), StartsWith("2 addresses found in 2 files. Time used: "));
  ASSERT_TRUE(r.output.startsWith("Email\r\n")) << r.output.toStdString();
  EXPECT_TRUE(r.output.endsWith("\r\n"));
  // One address per CR LF line, each once, no blank line, nothing after the last address.
  EXPECT_EQ(r.output.count('\n'), 3);
  // As many CR LF pairs as line feeds means that no line ends in a bare LF: one heading and two
  // addresses make three.
  EXPECT_EQ(r.output.count("\r\n"), 3);
  EXPECT_FALSE(r.output.contains("\r\n\r\n"));
  EXPECT_EQ(sorted(r.addresses()),
            (std::vector<QString>{QStringLiteral("anna.keller@harbourview.org"), QStringLiteral("bruno.lind@harbourview.org")}));
}

TEST(JobEndToEnd, NothingFoundGivesAnEmptyFileAndZeroSummary) {
  Scratch scratch;
  QDir().mkpath(scratch.path(QStringLiteral("empty")));
  const QString out = scratch.path(QStringLiteral("out.txt"));
  // Earlier content has to disappear even when the job has nothing to put in its place.
  scratch.write(QStringLiteral("out.txt"), "old content\r\n");
  const JobResult r = job_test::run_job({scratch.path(QStringLiteral("empty")), scratch.path(QStringLiteral("missing.txt"))}, out);

  EXPECT_TRUE(r.written);
  EXPECT_TRUE(QFileInfo::exists(out));
  // With no address the Email heading is left out as well.
  EXPECT_EQ(r.output, QByteArray());
  // One line for the missing file and one for the summary; the empty folder gives none.
  ASSERT_EQ(r.status.size(), 2);
  EXPECT_EQ(r.status[0], QStringLiteral("Cannot read %1: No such file or directory").arg(scratch.path(QStringLiteral("missing.txt"))));
  EXPECT_THAT(r.summary().toStdString(), StartsWith("0 addresses found in 0 files. Time used: "));
}

TEST(JobEndToEnd, StatusTextsForEachFileAndTheSummary) {
  Scratch scratch;
  const QString deep = QStringLiteral("folder-with-a-rather-long-name/another-long-folder-name/");
  const QString small = scratch.write(deep + QStringLiteral("small.txt"), "12345");
  const QString text = scratch.write(deep + QStringLiteral("letter.txt"),
                                     QByteArray("Dear rosa.engel@harbourview.org,\n") + QByteArray(2000, 'x'));
  // Shortening starts at 80 characters. With a shorter scratch path the comparisons below would
  // hold without testing it, so the test stops here instead.
  ASSERT_GE(text.size(), 80);
  // One worker: with several, the files' lines come in the order the workers take them up.
  const JobResult r = job_test::run_job({small, text}, scratch.path(QStringLiteral("out.txt")), {}, false,
                                        [](ExtractThread &job) { job.workers = 1; });

  ASSERT_EQ(r.status.size(), 3) << r.status.join('\n').toStdString();
  // A 5-byte file is counted and reported but not scanned.
  EXPECT_EQ(r.status[0], QStringLiteral("Processing file: %1  (5 B)").arg(elide_path(small)));
  // The greeting line has 33 bytes and the padding 2000; the 2033 bytes together are shown as 2
  // KB.
  EXPECT_EQ(r.status[1], QStringLiteral("Processing file: %1  (2 KB)").arg(elide_path(text)));
  EXPECT_EQ(elide_path(text).size(), 71);
  EXPECT_TRUE(summary_pattern.match(r.summary()).hasMatch()) << r.summary().toStdString();
  // Both files count although only one was scanned, and the wording stays plural for a single
  // address.
  EXPECT_THAT(r.summary().toStdString(), StartsWith("1 addresses found in 2 files."));
}

TEST(JobEndToEnd, StopBeforeTheJobVisitsNothing) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  stop_flag.store(1);
  const JobResult r = job_test::run_job({a}, scratch.path(QStringLiteral("out.txt")), {}, true);
  EXPECT_EQ(stop_flag.load(), 1);  // only Start clears it
  // The flag is global and the job leaves it set, so without this line later tests in the same
  // process would start out stopped.
  stop_flag.store(0);

  EXPECT_TRUE(r.written);
  // Only the summary: no file was taken up, yet the output was still opened and written empty.
  EXPECT_EQ(r.status.size(), 1);
  EXPECT_THAT(r.summary().toStdString(), StartsWith("0 addresses found in 0 files."));
  EXPECT_EQ(r.output, QByteArray());
}

TEST(JobEndToEnd, StopDuringTheJobKeepsWhatWasFound) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  const QString b = scratch.write(QStringLiteral("b.txt"), "bruno.lind@harbourview.org\n");
  const QString folder = scratch.path(QStringLiteral("later"));
  scratch.write(QStringLiteral("later/c.txt"), "clara.moss@harbourview.org\n");
  // One worker: with more, the next file may already be under way when Stop comes.
  const JobResult r = job_test::run_job(
      {a, b, folder}, scratch.path(QStringLiteral("out.txt")),
      [](const QString &line) {
        // Called while the status line of b.txt is being reported, so that file has already been
        // taken up and counted, while the folder after it has not been reached.
        if (line.contains(QLatin1String("b.txt"))) stop_flag.store(1);
      },
      false, [](ExtractThread &job) { job.workers = 1; });
  stop_flag.store(0);

  ASSERT_TRUE(r.written);
  // Nothing is claimed about the address in b.txt, because Stop arrives while that file is in
  // progress. Only the file before it and the one after it have a certain result.
  EXPECT_TRUE(r.addresses().contains(QStringLiteral("anna.keller@harbourview.org")));
  EXPECT_FALSE(r.addresses().contains(QStringLiteral("clara.moss@harbourview.org")));
  // a.txt and b.txt; a file counts once it has been taken up, even if Stop cuts it short.
  EXPECT_EQ(summary_files(r), 2);
}

TEST(JobEndToEnd, OutputThatCannotBeOpenedIsReportedAndNothingIsVisited) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  QDir().mkpath(scratch.path(QStringLiteral("a-folder")));
  // Two ways to fail: the parent folder does not exist, or the name belongs to a folder.
  for (const QString &out : {scratch.path(QStringLiteral("no-such-folder/out.txt")), scratch.path(QStringLiteral("a-folder"))}) {
    const JobResult r = job_test::run_job({a}, out);
    EXPECT_FALSE(r.written) << out.toStdString();
    // A single message means that the output is opened before any input is visited: there is no
    // line for a.txt and no summary.
    ASSERT_EQ(r.status.size(), 1) << r.status.join('\n').toStdString();
    EXPECT_THAT(r.status[0].toStdString(), StartsWith("Cannot write to file " + out.toStdString()));
  }
  // The failed attempt must not have removed or replaced the folder.
  EXPECT_TRUE(QFileInfo(scratch.path(QStringLiteral("a-folder"))).isDir());
}

TEST(JobEndToEnd, OutputNamingADeviceIsWrittenThroughNotDeleted) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  const QString device = scratch.path(QStringLiteral("null-device"));
  // Character device 1,3 is the null device on Linux, so it takes whatever is written. Code that
  // deleted the old output and made a new file would leave a regular file here, which the S_ISCHR
  // check below would show.
  ASSERT_EQ(mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
  const JobResult r = job_test::run_job({a}, device);
  EXPECT_TRUE(r.written);
  struct stat st {};
  ASSERT_EQ(lstat(QFile::encodeName(device).constData(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(JobEndToEnd, InputThatIsNotThereIsNamedAndTheRestIsRead) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  const QString missing = scratch.path(QStringLiteral("no such file.txt"));
  // The missing input comes first, so the address from a.txt shows that the job went on after the
  // error.
  const JobResult r = job_test::run_job({missing, a}, scratch.path(QStringLiteral("out.txt")));
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.addresses(), QSet<QString>{QStringLiteral("anna.keller@harbourview.org")});
  EXPECT_TRUE(r.status.contains(QStringLiteral("Cannot read %1: No such file or directory").arg(missing)))
      << r.status.join('\n').toStdString();
  // An input that could not be read is reported but not counted.
  EXPECT_EQ(summary_files(r), 1);
}

TEST(JobEndToEnd, FullDiskIsReportedWithTheSystemsReason) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  Scratch scratch;
  const QString small = scratch.path(QStringLiteral("small"));
  QDir().mkpath(small);
  // Mounting can be refused even to root, for example in a container, so a failure here skips the
  // test.
  if (test_support::run_tool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=64k"), QStringLiteral("tmpfs"), small}) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  QByteArray many;
  // Each address takes 23 to 26 characters plus the line end, so 5000 of them need about 139,000
  // bytes, over twice the 65,536 the file system holds.
  for (int i = 0; i < 5000; ++i) many += "person" + QByteArray::number(i) + "@harbourview.org\n";
  const QString input = scratch.write(QStringLiteral("many.txt"), many);
  const QString output = small + QStringLiteral("/out.txt");
  const JobResult r = job_test::run_job({input}, output);
  // Unmounted before the checks, so the scratch folder can be removed whatever they find. The
  // result was already collected by run_job.
  test_support::run_tool(QStringLiteral("umount"), {small});
  EXPECT_FALSE(r.written);
  // The error stands where the summary would be, so the last line the user sees does not claim
  // success.
  EXPECT_EQ(r.summary(), QStringLiteral("Cannot write to file %1: No space left on device").arg(output));
}

TEST(JobEndToEnd, ExtractionFoldersLeftByADeadCopyAreRemovedAndInUseOnesKept) {
  Scratch scratch;
  const QString a = scratch.write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  const QString tmp = scratch.path(QStringLiteral("tmp"));
  const QString target = scratch.write(QStringLiteral("elsewhere/keep.txt"), "not ours to remove");
  // A folder goes only if its name has the extraction form and nobody holds its lock. 10150012_4
  // has eight digits instead of nine, and 101500123_x has no number after the underscore.
  struct Entry {
    const char *name;
    bool removed;
  };
  const Entry entries[] = {
      {"101500123_1", true},   // left by a copy that died
      {"101500123_2", false},  // in use: another copy holds its lock
      {"101500123_3", false},  // a link, never followed
      {"10150012_4", false},   // not the name of an extraction folder
      {"101500123_x", false},
  };
  // The link's entry is left out, because writing a member below that name would create a real
  // folder where the link has to go.
  for (const Entry &e : entries)
    if (QByteArray(e.name) != "101500123_3") scratch.write(QStringLiteral("tmp/%1/member.txt").arg(QLatin1String(e.name)), "x");
  ASSERT_EQ(symlink(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                    QFile::encodeName(tmp + QStringLiteral("/101500123_3")).constData()),
            0);
  const int in_use = ::open(QFile::encodeName(tmp + QStringLiteral("/101500123_2")).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(in_use, 0);
  // Held by a separate descriptor in this same process, which flock treats like another copy of
  // the program. It has to stay open until the job has returned, since closing it gives up the
  // lock.
  ASSERT_EQ(flock(in_use, LOCK_EX | LOCK_NB), 0);

  const JobResult r = job_test::run_job({a}, scratch.path(QStringLiteral("out.txt")));
  ::close(in_use);
  EXPECT_TRUE(r.written);
  // exists() follows links, so for the link this fails both when the link is gone and when the
  // folder behind it is.
  for (const Entry &e : entries)
    EXPECT_EQ(QFileInfo::exists(tmp + QLatin1Char('/') + QLatin1String(e.name)), !e.removed) << e.name;
  EXPECT_TRUE(QFileInfo::exists(target));
}

TEST(JobEndToEnd, MacHomeTakesOnlyMessagesFromTheMailStoreAndSkipsHiddenAndSystemFolders) {
  Scratch scratch;
  const QString home = scratch.copy_fixture(QStringLiteral("job/mac_home"), QStringLiteral("home"));
  const JobResult r = job_test::run_job({home}, scratch.path(QStringLiteral("out.txt")));

  const QSet<QString> found = r.addresses();
  for (const char *taken : {"karl.nagel@harbourview.org", "lisa.brenner@harbourview.org", "paul.sand@harbourview.org",
                            "rosa.engel@harbourview.org"})
    EXPECT_TRUE(found.contains(QString::fromLatin1(taken))) << taken;
  for (const char *skipped : {"lena.wolf@harbourview.org", "mona.hagen@harbourview.org", "olga.pohl@harbourview.org",
                              "quinn.vogt@harbourview.org", "mara.ost@harbourview.org", "nils.ruhe@harbourview.org"})
    EXPECT_FALSE(found.contains(QString::fromLatin1(skipped))) << skipped;
  // The four addresses above come from only three counted files; the skipped ones do not enter the
  // count.
  EXPECT_EQ(summary_files(r), 3);  // 1.emlx, run.log, doc.txt
}

TEST(JobEndToEnd, FolderLinkBackToAnAncestorIsWalkedOnce) {
  Scratch scratch;
  scratch.write(QStringLiteral("loop/a.txt"), "anna.keller@harbourview.org\n");
  scratch.write(QStringLiteral("loop/sub/b.txt"), "bruno.lind@harbourview.org\n");
  // Relative targets start from the folder that holds the link: back leads from loop/sub to loop,
  // and the self link below leads to loop/sub again. Followed without a record of visited folders,
  // either would repeat.
  ASSERT_EQ(symlink("..", QFile::encodeName(scratch.path(QStringLiteral("loop/sub/back"))).constData()), 0);
  ASSERT_EQ(symlink(".", QFile::encodeName(scratch.path(QStringLiteral("loop/sub/self"))).constData()), 0);
  // A link to a folder outside the walked tree is still followed.
  scratch.write(QStringLiteral("elsewhere/c.txt"), "clara.moss@harbourview.org\n");
  ASSERT_EQ(symlink(QFile::encodeName(scratch.path(QStringLiteral("elsewhere"))).constData(),
                    QFile::encodeName(scratch.path(QStringLiteral("loop/sub/away"))).constData()),
            0);
  const JobResult r = job_test::run_job({scratch.path(QStringLiteral("loop"))}, scratch.path(QStringLiteral("out.txt")));

  // A file read twice would not show in the set of addresses, so the status lines and the file
  // count are what prove a single visit.
  EXPECT_EQ(r.status.filter(QStringLiteral("Processing file:")).size(), 3) << r.status.join('\n').toStdString();
  EXPECT_EQ(summary_files(r), 3);
  EXPECT_EQ(r.addresses().size(), 3);
}

TEST(JobEndToEnd, ShorterAddressInsideALongerOneIsDroppedOnlyForChosenNonTextFiles) {
  Scratch scratch;
  const QString dat = scratch.copy_fixture(QStringLiteral("job/embedded/blob.dat"), QStringLiteral("e/blob.dat"));
  const QString txt = scratch.copy_fixture(QStringLiteral("job/embedded/blob.txt"), QStringLiteral("t/blob.txt"));
  const QString pdf = scratch.copy_fixture(QStringLiteral("job/embedded/letter.pdf"), QStringLiteral("p/letter.pdf"));
  const QString alone = scratch.write(QStringLiteral("alone.txt"), "lange@harbourview.org\n");
  // The shorter address is the tail of the longer one, so a search that starts in the middle of
  // the longer one finds it too.
  const QString longer = QStringLiteral("rita.lange@harbourview.org"), shorter = QStringLiteral("lange@harbourview.org");
  // blob.dat shows the rule from three sides: chosen directly it loses the shorter address,
  // reached through its folder it keeps it, and chosen together with alone.txt the address is
  // written because it also stands there by itself.
  const struct {
    const char *name;
    QStringList inputs;
    bool shorter_written;
  } cases[] = {
      {"binary file chosen directly", {dat}, false},
      {"text file chosen directly", {txt}, true},
      {"document chosen directly: judged by the text it gives", {pdf}, true},
      {"binary file inside a chosen folder", {scratch.path(QStringLiteral("e"))}, true},
      {"shorter one also standalone in another file", {dat, alone}, true},
  };
  for (const auto &c : cases) {
    const JobResult r = job_test::run_job(c.inputs, scratch.path(QStringLiteral("out.txt")));
    EXPECT_TRUE(r.addresses().contains(longer)) << c.name;
    EXPECT_EQ(r.addresses().contains(shorter), c.shorter_written) << c.name;
  }
}

TEST(JobEndToEnd, ArchiveNestingStopsAtSixteenLevelsAndSaysSo) {
  Scratch scratch;
  // The two fixtures lie on either side of the limit: 16 levels must open completely and without a
  // message, 17 must lose the innermost file.
  const QString ok = scratch.copy_fixture(QStringLiteral("job/nesting/nested_16_deep.zip"), QStringLiteral("n16.zip"));
  const QString deep = scratch.copy_fixture(QStringLiteral("job/nesting/nested_17_deep.zip"), QStringLiteral("n17.zip"));
  const QString innermost = QStringLiteral("sven.adler@harbourview.org");

  const JobResult r16 = job_test::run_job({ok}, scratch.path(QStringLiteral("out.txt")));
  EXPECT_TRUE(r16.addresses().contains(innermost));
  EXPECT_TRUE(r16.status.filter(QStringLiteral("nesting")).isEmpty());

  const JobResult r17 = job_test::run_job({deep}, scratch.path(QStringLiteral("out.txt")));
  EXPECT_FALSE(r17.addresses().contains(innermost));
  const QStringList cut = r17.status.filter(QStringLiteral("Archive nesting deeper than 16 levels, not unpacked: "));
  ASSERT_EQ(cut.size(), 1) << r17.status.join('\n').toStdString();
  // The message names the archive that was left closed, not the one the user chose.
  EXPECT_TRUE(cut[0].endsWith(QStringLiteral("z1.zip")));
  // Reaching the limit must not leave any of the outer levels' extraction folders behind.
  EXPECT_EQ(scratch.temp_entries(), QStringList{QStringLiteral("jyqtmp")});
}

TEST(JobEndToEnd, UnpackingStopsAtTheBudgetAndSaysWhatWasCut) {
  Scratch scratch;
  const QString zip = scratch.copy_fixture(QStringLiteral("job/large/padded.zip"), QStringLiteral("padded.zip"));
  const QString gz = scratch.copy_fixture(QStringLiteral("job/large/padded.txt.gz"), QStringLiteral("padded.txt.gz"));
  const QString end_address = QStringLiteral("tom.wagner@harbourview.org");

  // With the default limit both inputs unpack to the end. This shows that the losses below come
  // from the lowered budget and not from the fixtures.
  const JobResult whole = job_test::run_job({zip, gz}, scratch.path(QStringLiteral("out.txt")));
  EXPECT_TRUE(whole.addresses().contains(end_address));
  EXPECT_TRUE(whole.status.filter(QStringLiteral("Unpack limit")).isEmpty());

  // One job for each input, so neither uses up the budget of the other.
  for (const QString &input : {zip, gz}) {
    const JobResult r = job_test::run_job({input}, scratch.path(QStringLiteral("out.txt")), {}, false,
                                          [](ExtractThread &job) { job.unpack_budget_limit = 64 * 1024; });
    // The address lies beyond the first 64 KB of unpacked data, so it is lost when unpacking stops
    // there.
    EXPECT_FALSE(r.addresses().contains(end_address)) << input.toStdString();
    const QStringList cut = r.status.filter(QStringLiteral("Unpack limit of 64 KB reached: "));
    EXPECT_EQ(cut.size(), 1) << r.status.join('\n').toStdString();
    // A cut is reported on its own line and the job still ends with its normal summary.
    EXPECT_TRUE(summary_pattern.match(r.summary()).hasMatch());
  }
}

TEST(JobEndToEnd, HelperThatRunsOutOfMemoryCostsTheJobNothingElse) {
  // A document converter that says one address and then eats memory until its bound stops it.
  Scratch scratch;
  // The script prints its address first, then exec puts python3 in the shell's place, so the
  // process that was started is the one that grows, by 64 MiB a step.
  const QString tool = scratch.write(QStringLiteral("bin/catdoc"),
                                     "#!/bin/sh\necho 'said.before@harbourview.org'\n"
                                     "exec python3 -c 'b = []\nwhile True: b.append(b\"x\" * (64 << 20))'\n");
  QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The content holds no address, so said.before can come only from the script's output.
  scratch.write(QStringLiteral("files/memo.doc"), "not really a document");
  scratch.write(QStringLiteral("files/notes.txt"), "write to kept.anyway@harbourview.org\n");
  const QByteArray old_path = qgetenv("PATH");
  // The script's folder goes first, so its catdoc is found before an installed one; the old path
  // stays behind it because the script needs python3.
  qputenv("PATH", QFile::encodeName(scratch.path(QStringLiteral("bin"))) + ":" + old_path);
  const JobResult r = job_test::run_job({scratch.path(QStringLiteral("files"))}, scratch.path(QStringLiteral("out.txt")));
  // Restored before the first ASSERT, which would leave the function early and pass the changed
  // path on to later tests.
  qputenv("PATH", old_path);

  ASSERT_TRUE(r.written);
  // What the helper printed before it ended is kept, and the other file in the folder is read as
  // usual.
  EXPECT_THAT(sorted(r.addresses()), IsSupersetOf({QStringLiteral("kept.anyway@harbourview.org"),
                                                   QStringLiteral("said.before@harbourview.org")}));
  // memo.doc counts although its converter did not finish.
  EXPECT_EQ(summary_files(r), 2) << r.summary().toStdString();
}

}  // namespace
