// corvane-extract as a script or a person would run it.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

#include "job/address_sources.h"
#include "support/test_support.h"
#include "util/qt_files.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const QString program = QStringLiteral(CORVANE_BIN_DIR "/corvane-extract");
// Capture 1 is the number of addresses and capture 2 the number of files, which several tests
// read. It is anchored at both ends, so it has to be matched against one whole line.
const QRegularExpression summary_line(
    QStringLiteral("^(\\d+) addresses found in (\\d+) files\\. Time used: \\d+\\.\\d seconds$"));

struct CliRun {
  // Stays -1 when the run timed out or was ended by a signal. A normal exit gives 0 to 255, so the
  // two cannot be confused.
  int exit_code = -1;
  QByteArray err;
  // Empty parts are dropped, so last() is the last line with text even though the output ends in a
  // line feed.
  QStringList err_lines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the real executable with a fresh temporary folder as its working folder, so relative
// arguments resolve there. A test may change env between runs: start hands it over anew for each
// process.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the corvane-extract target first";
    // TMPDIR points here, so the folder has to exist before the first run. Keeping it inside dir
    // lets a test list exactly what one run left behind, apart from other programs' temporary
    // files.
    QDir().mkpath(path(QStringLiteral("tmp")));
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
  }

  QString path(const QString &name = {}) const { return name.isEmpty() ? dir.path() : dir.filePath(name); }

  // cp -a takes a single file or a whole tree and keeps modes, times and links, but does not make
  // missing parent folders, hence the mkpath. The target must not exist as a folder yet, or the
  // copy would land inside it.
  QString copy_fixture(const QString &fixture_name, const QString &name) {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), test_support::fixture(fixture_name), path(name)}), 0);
    return path(name);
  }

  QString write(const QString &name, const QByteArray &bytes) {
    EXPECT_TRUE(test_support::write_file(path(name), bytes));
    return path(name);
  }

  QSet<QString> addresses_in(const QString &name) const {
    QSet<QString> set;
    const QList<QByteArray> lines = test_support::read_file(path(name)).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty()) set.insert(QString::fromUtf8(lines[i].trimmed()));
    return set;
  }

  // Returns while the process is still running; the caller has to wait for it before reading the
  // exit code or the complete output.
  void start(QProcess &process, const QStringList &args, const QString &command = program) const {
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(path());
    process.start(command, args);
  }

  // Closing the write channel gives the program an end of input, so one that reads its file list
  // from there does not wait for more. After 60 seconds the process is killed, the test is marked
  // failed, and the result keeps its -1 and an empty err.
  CliRun run(const QStringList &args, const QByteArray &input = {}, const QString &command = program) const {
    QProcess process;
    start(process, args, command);
    process.write(input);
    process.closeWriteChannel();
    CliRun r;
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "corvane-extract did not finish";
      return r;
    }
    // After a crash exitCode means nothing, so a death by signal is turned into -1 and cannot pass
    // for success.
    r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.err = process.readAllStandardError();
    return r;
  }

  QTemporaryDir dir;
  QProcessEnvironment env;
};

// The cases cover no arguments, an option without its value, a missing input, a missing output, an
// unknown option, a job count of zero and two empty attached values. Each must give exit code 2
// with the usage line, and out.txt must not appear.
TEST_F(Cli, UsageErrorsExitWithTwo) {
  const QStringList cases[] = {
      {},
      {QStringLiteral("-o")},
      {QStringLiteral("-o"), QStringLiteral("out.txt")},
      {QStringLiteral("in.txt")},
      {QStringLiteral("--bogus"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("in.txt")},
      {QStringLiteral("-j0"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("in.txt")},
      {QStringLiteral("--jobs="), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("in.txt")},
      {QStringLiteral("--output="), QStringLiteral("in.txt")},
  };
  for (const QStringList &args : cases) {
    const CliRun r = run(args);
    EXPECT_EQ(r.exit_code, 2) << args.join(' ').toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Usage: corvane-extract [-q] [-j N] [--report FILE] -o OUTPUT INPUT..."));
  }
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.txt"))));
}

TEST_F(Cli, ValuesWrittenOntoTheirOptionsAreTaken) {
  write(QStringLiteral("in.txt"), "anna.keller@harbourview.org\n");
  // A file whose name looks like an option. It holds a different address from in.txt, so the
  // output shows whether "-j2" after "--" was read as a file or taken as a job count.
  write(QStringLiteral("-j2"), "zed@harbourview.org\n");
  const struct {
    QStringList args;
    const char *output;
    const char *address;
  } cases[] = {
      {{QStringLiteral("-j2"), QStringLiteral("-oa.txt"), QStringLiteral("in.txt")}, "a.txt", "anna.keller@harbourview.org"},
      {{QStringLiteral("--jobs=2"), QStringLiteral("--output=b.txt"), QStringLiteral("--report=b.csv"), QStringLiteral("in.txt")},
       "b.txt", "anna.keller@harbourview.org"},
      // A value given apart is taken as it is, and so is everything after "--".
      {{QStringLiteral("-o"), QStringLiteral("-j2.txt"), QStringLiteral("in.txt")}, "-j2.txt", "anna.keller@harbourview.org"},
      {{QStringLiteral("-o"), QStringLiteral("c.txt"), QStringLiteral("--"), QStringLiteral("-j2")}, "c.txt", "zed@harbourview.org"},
  };
  for (const auto &c : cases) {
    const CliRun r = run(c.args);
    ASSERT_EQ(r.exit_code, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_EQ(addresses_in(QString::fromLatin1(c.output)), QSet<QString>{QString::fromLatin1(c.address)}) << c.args.join(' ').toStdString();
  }
  // The loop looks only at the address outputs; this shows that the value attached to --report was
  // taken too.
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b.csv"))));
}

// Text that was asked for goes to standard output with exit code 0, whereas the usage errors above
// print theirs on standard error with exit code 2.
TEST_F(Cli, HelpAndVersion) {
  QProcess help;
  start(help, {QStringLiteral("--help")});
  ASSERT_TRUE(help.waitForFinished());
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_THAT(help.readAllStandardOutput().toStdString(), StartsWith("Usage: corvane-extract [-q] [-j N] [--report FILE] -o OUTPUT INPUT..."));

  QProcess version;
  start(version, {QStringLiteral("--version")});
  ASSERT_TRUE(version.waitForFinished());
  EXPECT_EQ(version.exitCode(), 0);
  EXPECT_EQ(version.readAllStandardOutput(), QByteArray("corvane-extract 16\n"));
}

TEST_F(Cli, OneJobOverAFolderWithStatusLinesAndTheSummaryLast) {
  copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("kinds"));
  const CliRun r = run({QStringLiteral("-o"), QStringLiteral("found.txt"), QStringLiteral("kinds")});

  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  const QByteArray output = test_support::read_file(path(QStringLiteral("found.txt")));  // relative to the working folder
  EXPECT_TRUE(output.startsWith("Email\r\n"));
  EXPECT_EQ(addresses_in(QStringLiteral("found.txt")).size(), 10);
  const QStringList lines = r.err_lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(summary_line.match(lines.last()).hasMatch()) << lines.last().toStdString();
  // The second number counts the files read, not the arguments: the single folder given stands for
  // 8.
  EXPECT_EQ(summary_line.match(lines.last()).captured(2), QStringLiteral("8"));
  // The status line keeps the name in the relative form that follows from the argument, not as a
  // full path.
  EXPECT_TRUE(lines.contains(QStringLiteral("Processing file: kinds/plain.txt  (53 B)")));
  EXPECT_FALSE(r.err.contains('\r'));  // not a terminal: no rewriting in place
}

TEST_F(Cli, InputsFromStandardInputAndQuietRun) {
  copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("kinds"));
  // A gzip file among them: decompressing it says nothing either.
  const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("-")},
                    "kinds/plain.txt\r\n\nkinds/notes\nkinds/single.txt.gz\n");
  // The list on standard input mixes CR LF, a blank line and plain LF. Both line endings must be
  // accepted and the blank line passed over, since an attempt to read an empty name would show up
  // in err, which has to stay empty.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, QByteArray());
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")),
            (QSet<QString>{QStringLiteral("anna.keller@harbourview.org"), QStringLiteral("bruno.lind@harbourview.org"),
                           QStringLiteral("clara.moss@harbourview.org")}));
}

TEST_F(Cli, PdfTextComesFromTheModuleBesideTheProgramOnly) {
  copy_fixture(QStringLiteral("job/kinds/report.pdf"), QStringLiteral("in/report.pdf"));
  const QStringList args{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("in")};
  CliRun r = run(args);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")),
            QSet<QString>{QStringLiteral("gina.rowe@harbourview.org")});

  // A copy of the program in a folder without the module does not look for it anywhere else
  // (not on the library search path): the PDF is read like any other file, and its
  // compressed text gives nothing.
  QDir().mkpath(path(QStringLiteral("alone")));
  // QFile::copy carries the permissions over, so the copy can be executed.
  ASSERT_TRUE(QFile::copy(program, path(QStringLiteral("alone/corvane-extract"))));
  // Points the dynamic loader at the folder that does hold the module. A plain lookup by name
  // would now succeed and bring the PDF's address back, so the empty result below proves that only
  // the program's own folder counts.
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(CORVANE_BIN_DIR));
  r = run(args, {}, path(QStringLiteral("alone/corvane-extract")));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, QByteArray());
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")), QSet<QString>());
}

TEST_F(Cli, QuietRunOverOutlookDataFilesShowsOnlyTheirDamage) {
  copy_fixture(QStringLiteral("pst/intact.pst"), QStringLiteral("mail/mail.pst"));
  copy_fixture(QStringLiteral("pst/cut-200000.pst"), QStringLiteral("mail/cut.pst"));
  const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("mail")});
  EXPECT_EQ(r.exit_code, 0);
  // The folder lines are progress, the cut is a problem.
  EXPECT_EQ(r.err_lines(), QStringList{QStringLiteral("Outlook data file cut short: mail/cut.pst: 200,000 of 271,360 bytes are there")});
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")).size(), 3);
}

TEST_F(Cli, MailClientNameIsResolvedToItsStore) {
  copy_fixture(QStringLiteral("job/mac_home"), QStringLiteral("home"));
  // The store is looked for under HOME, so pointing it at the copied home folder keeps the result
  // independent of the mail of whoever runs the tests.
  env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
  const CliRun r = run({QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("Apple Mail")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")),
            (QSet<QString>{QStringLiteral("karl.nagel@harbourview.org"), QStringLiteral("lisa.brenner@harbourview.org")}));
}

TEST_F(Cli, OutputThatIsAlsoAnInputIsRefusedAndLeftAlone) {
  const QByteArray content = "anna.keller@harbourview.org\n";
  write(QStringLiteral("a.txt"), content);
  QDir().mkpath(path(QStringLiteral("sub")));
  // The link leads to a.txt, so writing through link.txt would destroy the input although the two
  // names differ.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("a.txt")), path(QStringLiteral("link.txt"))));
  // Compared as the file system does: the same file, or (for an output not there yet) the same path.
  const struct {
    const char *output;
    const char *input;
    bool refused;
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"sub/../a.txt", "./a.txt", true},
      {"link.txt", "a.txt", true},
      {"new.txt", "sub/../new.txt", true},
      {"A.TXT", "a.txt", false},  // another file where names differ in case
  };
  for (const auto &c : cases) {
    const CliRun r = run({QStringLiteral("-o"), QString::fromLatin1(c.output), QString::fromLatin1(c.input)});
    EXPECT_EQ(r.exit_code, c.refused ? 2 : 0) << c.output << " " << r.err.toStdString();
    EXPECT_EQ(r.err.contains("Wrong output filename"), c.refused) << c.output;
    // Checked after every case, not only the refused ones: opening the output for writing before
    // the comparison would already have emptied the input.
    EXPECT_EQ(test_support::read_file(path(QStringLiteral("a.txt"))), content) << c.output;
  }
  // Proves that the accepted case wrote a second file. It needs a file system that tells names
  // apart by case; elsewhere A.TXT and a.txt would be one file.
  EXPECT_EQ(addresses_in(QStringLiteral("A.TXT")), QSet<QString>{QStringLiteral("anna.keller@harbourview.org")});
}

TEST_F(Cli, ReportThatWouldReplaceAnInputOrTheOutputIsRefused) {
  const QByteArray content = "anna.keller@harbourview.org\n";
  write(QStringLiteral("a.txt"), content);
  // An earlier output with an address that a.txt does not contain, so any rewrite by one of the
  // cases below would show in its bytes.
  write(QStringLiteral("old.txt"), "Email\r\nkept@harbourview.org\r\n");
  const struct {
    const char *report;
    const char *output;
    const char *message;
  } cases[] = {
      {"a.txt", "out.txt", "Wrong report filename: a.txt is also an input"},
      {"./a.txt", "-", "Wrong report filename"},
      {"old.txt", "old.txt", "the output and the report cannot be the same file"},
      {"x/../old.txt", "old.txt", "the output and the report cannot be the same file"},
  };
  // The input is a.txt each time. The second case sends the output to standard output, so the
  // clash between report and input must be found without an output file; the fourth reaches
  // old.txt through a folder that does not exist.
  for (const auto &c : cases) {
    const CliRun r = run({QStringLiteral("--report"), QString::fromLatin1(c.report), QStringLiteral("-o"),
                          QString::fromLatin1(c.output), QStringLiteral("a.txt")});
    EXPECT_EQ(r.exit_code, 2) << c.report << " " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << c.report << " " << r.err.toStdString();
  }
  // Refusal has to come before anything is opened for writing: both existing files keep their
  // bytes and out.txt is not created.
  EXPECT_EQ(test_support::read_file(path(QStringLiteral("a.txt"))), content);
  EXPECT_EQ(test_support::read_file(path(QStringLiteral("old.txt"))), "Email\r\nkept@harbourview.org\r\n");
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.txt"))));
}

TEST_F(Cli, InputThatIsNotThereIsNamedOnStandardErrorEvenWhenQuiet) {
  write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  const CliRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("gone.txt"),
                        QStringLiteral("a.txt")});
  EXPECT_EQ(r.exit_code, 0);  // the output was written
  // Compared whole, so -q must hide the status lines and the summary while this message still gets
  // through. The next check shows that the missing input did not stop the one after it.
  EXPECT_EQ(r.err, QByteArray("Cannot read gone.txt: No such file or directory\n"));
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")), QSet<QString>{QStringLiteral("anna.keller@harbourview.org")});
}

TEST_F(Cli, NamesThatAreNotUtf8AreReadWhateverTheLocale) {
  QDir().mkpath(path(QStringLiteral("names")));
  // From here on names are raw bytes. Byte 0xE9 opens a three-byte UTF-8 sequence but is followed
  // by a dot, and 0xF6 cannot begin any sequence, so neither name is valid UTF-8.
  const QByteArray folder = QFile::encodeName(path(QStringLiteral("names")));
  ASSERT_TRUE(test_support::write_file(path(QStringLiteral("plain.txt")), "olga.pohl@harbourview.org\n"));
  // The file is written under a plain name and then renamed by the system call, since write_file
  // is given a QString, which could not carry this byte unchanged. The hex escapes end where they
  // should because "." and "l" are not hex digits.
  ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("plain.txt"))).constData(), (folder + "/caf\xe9.txt").constData()), 0);
  ASSERT_EQ(::mkdir((folder + "/f\xf6ld").constData(), 0700), 0);
  ASSERT_TRUE(test_support::write_file(path(QStringLiteral("plain.txt")), "paul.sand@harbourview.org\n"));
  ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("plain.txt"))).constData(), (folder + "/f\xf6ld/x.txt").constData()),
            0);
  const QProcessEnvironment usual = env;
  // The C locale is what a service or a CI runner without LANG gets.
  for (const char *locale : {"", "C", "C.UTF-8"}) {
    // Starts again from the saved environment, so the LANG of the previous pass does not carry
    // over. LC_ALL and LC_CTYPE are removed because either would override LANG.
    env = usual;
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_CTYPE"));
    if (*locale)
      env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    else
      env.remove(QStringLiteral("LANG"));
    const CliRun r = run({QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("names")});
    EXPECT_EQ(r.exit_code, 0) << locale;
    EXPECT_EQ(addresses_in(QStringLiteral("out.txt")),
              (QSet<QString>{QStringLiteral("olga.pohl@harbourview.org"), QStringLiteral("paul.sand@harbourview.org")}))
        << locale << " " << r.err.toStdString();
  }
  env = usual;
  remove_folder_tree(path(QStringLiteral("names")));  // names the framework's own removal cannot see
}

TEST_F(Cli, OutputThatCannotBeWrittenExitsWithOne) {
  QByteArray many;
  // 200 different addresses come to 5,297 bytes of output with the header and CR LF endings, well
  // past the limit of 1 KiB set below.
  for (int i = 0; i < 200; ++i) many += QByteArray("person") + QByteArray::number(i) + "@harbourview.org\n";
  write(QStringLiteral("many.txt"), many);

  const CliRun missing_folder = run({QStringLiteral("-o"), QStringLiteral("no/such/out.txt"), QStringLiteral("many.txt")});
  // Exit code 1 stands for an output that could not be written, apart from the 2 of a wrong
  // command line. The message gives the full path although the argument was relative.
  EXPECT_EQ(missing_folder.exit_code, 1);
  EXPECT_THAT(missing_folder.err.toStdString(), HasSubstr("Cannot write to file " + path(QStringLiteral("no/such/out.txt")).toStdString()));

  // A file-size limit of 1 KiB makes the writes fail part-way through the output.
  const CliRun cut = run({QStringLiteral("-c"), QStringLiteral("ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\""), program,
                       QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("many.txt")},
                      {}, QStringLiteral("/bin/bash"));
  // Going over the limit raises SIGXFSZ, which would kill the program. The empty trap makes the
  // shell ignore it, and an ignored signal stays ignored across exec, so the write fails with an
  // error the program can report. After -c and the script, bash takes the next argument as $0,
  // which is why the program's path comes there.
  EXPECT_EQ(cut.exit_code, 1) << cut.err.toStdString();
  const QStringList lines = cut.err_lines();
  ASSERT_GE(lines.size(), 2);
  // The summary still appears but is next to last: the write failure has to be the final word.
  EXPECT_TRUE(summary_line.match(lines[lines.size() - 2]).hasMatch());
  EXPECT_EQ(lines.last(), QStringLiteral("Cannot write to file %1: File too large").arg(path(QStringLiteral("out.txt"))));
}

TEST_F(Cli, InterruptStopsTheJobAndStillWritesWhatWasFound) {
  write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  write(QStringLiteral("c.txt"), "clara.moss@harbourview.org\n");
  // Two GiB of nothing (sparse) keeps the job busy long enough to be interrupted.
  QFile big(path(QStringLiteral("big")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Resizing only sets the length, so the file takes up almost no disk space while the program
  // still has all of its bytes to read.
  ASSERT_TRUE(big.resize(qint64(2) << 30));
  big.close();

  QProcess process;
  // One worker: with more, c.txt may be under way, or a.txt not yet begun, when Ctrl+C comes.
  start(process, {QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), QStringLiteral("out.txt"),
                  QStringLiteral("a.txt"), QStringLiteral("big"), QStringLiteral("c.txt")});
  // waitForReadyRead reports on the current read channel only. Without this it would wait for
  // standard output, while the status lines arrive on standard error.
  process.setReadChannel(QProcess::StandardError);
  QByteArray err;
  while (!err.contains("Processing file: big") && process.waitForReadyRead(20000)) err += process.readAllStandardError();
  // Once this line is seen, the single worker has finished a.txt and has not begun c.txt, which is
  // what the checks on the output rely on.
  ASSERT_TRUE(err.contains("Processing file: big")) << err.toStdString();
  ::kill(pid_t(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(60000));
  err += process.readAllStandardError();

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  // An interrupted job counts as a success: it exits normally with 0 and has written its output.
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(addresses_in(QStringLiteral("out.txt")), QSet<QString>{QStringLiteral("anna.keller@harbourview.org")});
  const QStringList lines = QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  // Two files are counted, a.txt and the one that was cut off; c.txt was not begun.
  EXPECT_EQ(summary_line.match(lines.last()).captured(2), QStringLiteral("2")) << lines.last().toStdString();
}

TEST_F(Cli, InterruptOrTerminationEndsWithinSecondsAndLeavesNothingBehind) {
  // A helper that never ends, noting its process id; found before the real one.
  const QString helper_pid = path(QStringLiteral("helper.pid"));
  // The shell notes its own process id and then becomes sleep through exec, so the id stays that
  // of the process still running. Without exec, sleep would be a child with another id, and the
  // check at the end would miss it.
  write(QStringLiteral("helpers/catdoc"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(helper_pid).toUtf8());
  QFile::setPermissions(path(QStringLiteral("helpers/catdoc")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Put in front of the usual PATH, so this catdoc is found first while other tools stay
  // available.
  env.insert(QStringLiteral("PATH"), path(QStringLiteral("helpers")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
  // Each kept in an archive, so an extraction folder is in use while it is read.
  write(QStringLiteral("docs/letter.doc"), "the helper never reads this");
  copy_fixture(QStringLiteral("stop/one_long_page.pdf"), QStringLiteral("docs/long.pdf"));
  for (const char *member : {"letter.doc", "long.pdf"}) {
    QProcess zip;
    // Run inside docs, so each member is stored under its bare name. The archives land one level
    // up, in the program's working folder, as letter.doc.zip and long.pdf.zip.
    zip.setWorkingDirectory(path(QStringLiteral("docs")));
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("../%1.zip").arg(QLatin1String(member)),
                                      QString::fromLatin1(member)});
    ASSERT_TRUE(zip.waitForFinished(20000));
  }

  const struct {
    const char *name;
    const char *busy;  // the member being read when the signals come
    // Sent in this order, 200 ms apart; the first one decides which ending the checks below
    // expect.
    std::vector<int> sent;
  } cases[] = {
      // Ctrl+C asks for a stop: the job stops waiting for the page the library is still drawing
      // and ends as ever, with its output; the page's thread ends with the process.
      {"Ctrl+C", "long.pdf", {SIGINT}},
      {"SIGTERM", "letter.doc", {SIGTERM}},
      {"SIGHUP", "letter.doc", {SIGHUP}},
  };
  for (const auto &c : cases) {
    // An id left by the case before would end the wait below at once, before the new helper has
    // started.
    QFile::remove(helper_pid);
    QProcess process;
    start(process, {QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("%1.zip").arg(QLatin1String(c.busy))});
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // Wait for the stage: the helper's process id, or the PDF's status line.
    for (int waited = 0; waited < 400; ++waited) {
      // 400 turns of at most 50 ms bound the wait to about 20 seconds. Standard error is drained
      // on each turn, so the text gathered so far can be searched.
      process.waitForReadyRead(50);
      err += process.readAllStandardError();
      const bool helper_running = !test_support::read_file(helper_pid).trimmed().isEmpty();
      // For letter.doc the status line is not enough, as it may come before the helper runs; its
      // process id shows that the helper is there to be stopped.
      if (QByteArray(c.busy) == "letter.doc" ? helper_running : err.contains(c.busy)) break;
    }
    ASSERT_TRUE(err.contains(c.busy)) << c.name << ": " << err.toStdString();
    // The status line can come before the work itself, so a short pause lets the reading get under
    // way before the folder is listed and the signal is sent.
    QThread::msleep(300);
    const QStringList during = QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(during.size(), 2) << c.name << ": the work folder and an extraction folder, " << during.join(' ').toStdString();
    for (const int signal_number : c.sent) {
      ::kill(pid_t(process.processId()), signal_number);
      QThread::msleep(200);
    }
    // Ten seconds is far less than the helper's 600 seconds of sleep, so waiting for the helper to
    // end by itself would fail here.
    ASSERT_TRUE(process.waitForFinished(10000)) << c.name;
    // Unlike the listing made during the run, this one includes hidden entries, so a leftover dot
    // file counts as well.
    const QStringList left = QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (c.sent.front() == SIGINT) {
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
      EXPECT_EQ(process.exitCode(), 0) << c.name;
      EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out.txt")))) << c.name;
      // The work folder stays for the next job, empty; no extraction folder is left.
      EXPECT_EQ(left, QStringList{QStringLiteral("jyqtmp")}) << c.name;
      EXPECT_TRUE(QDir(path(QStringLiteral("tmp/jyqtmp"))).isEmpty()) << c.name;
    } else {
      EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << c.name;  // ended by the signal itself
      // Here the work folder must be gone too, whereas after Ctrl+C it stays behind empty.
      EXPECT_EQ(left, QStringList()) << c.name;
    }
    const pid_t helper = pid_t(test_support::read_file(helper_pid).trimmed().toInt());
    // In the PDF case no helper runs and the id is 0, which names no single process, so there is
    // nothing to check.
    if (helper > 0) {
      EXPECT_TRUE(test_support::process_ended(helper)) << c.name;
    }
  }
}

TEST_F(Cli, ProgressLineIsRewrittenInPlaceOnATerminal) {
  const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
  if (script.isEmpty()) GTEST_SKIP() << "no script(1) to provide a terminal";
  write(QStringLiteral("a.txt"), "anna.keller@harbourview.org\n");
  write(QStringLiteral("b.txt"), "bruno.lind@harbourview.org\n");
  // script gives the program a terminal and copies what it shows to our standard output.
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(path());
  // -e makes script return the program's own exit code, which is checked below, and /dev/null
  // takes the transcript. The command passes through a shell, hence the quotes around the path.
  // One worker keeps the two status lines in the order of the arguments.
  process.start(script, {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                         QStringLiteral("'%1' -j 1 -o out.txt a.txt b.txt").arg(program), QStringLiteral("/dev/null")});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QByteArray shown = process.readAllStandardOutput();
  EXPECT_EQ(process.exitCode(), 0) << shown.toStdString();
  // The carriage return goes back to the start of the line and ESC [K erases from the end of the
  // new text, so a shorter name leaves no tail of a longer one. No line feed stands between the
  // two files.
  EXPECT_TRUE(shown.contains("\rProcessing file: a.txt  (28 B)\x1b[K\rProcessing file: b.txt  (27 B)\x1b[K"))
      << shown.toStdString();
  // The summary first wipes the last status line, so no part of it remains in front of the
  // numbers.
  EXPECT_TRUE(shown.contains("\r\x1b[K2 addresses found in 2 files. Time used: ")) << shown.toStdString();
}

TEST_F(Cli, ReportSaysHowOftenWhereAndFirstWhereEachAddressWasFound) {
  // The zip comes first, so its member is where the shared address was first seen.
  const QByteArray member = "member: anna.keller@harbourview.org\n";
  write(QStringLiteral("zip/inner/first.txt"), member);
  QProcess zip;
  zip.setWorkingDirectory(path(QStringLiteral("zip")));
  // zip is given the relative name inner from inside its parent folder, so the member is stored as
  // inner/first.txt, the place the report has to show after "a.zip!/".
  zip.start(QStringLiteral("zip"), {QStringLiteral("-qr"), path(QStringLiteral("a.zip")), QStringLiteral("inner")});
  ASSERT_TRUE(zip.waitForFinished());
  // Twice here and once in the zip member makes 3 occurrences in 2 files. The quoted part and the
  // comma before the last address must not be taken as belonging to it.
  write(QStringLiteral("b.txt"), "twice anna.keller@harbourview.org and anna.keller@harbourview.org, \"odd\",x@harbourview.org\n");

  const CliRun r = run({QStringLiteral("--report"), QStringLiteral("sources.csv"), QStringLiteral("-o"),
                        QStringLiteral("out.txt"), QStringLiteral("a.zip"), QStringLiteral("b.txt")});
  ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
  const QByteArray report = test_support::read_file(path(QStringLiteral("sources.csv")));
  EXPECT_EQ(report, "address,occurrences,files,first_seen_in\r\n"
                    "anna.keller@harbourview.org,3,2,a.zip!/inner/first.txt\r\n"
                    "x@harbourview.org,1,1,b.txt\r\n");
  // Rows are exactly the output's addresses, in its order.
  EXPECT_EQ(test_support::read_file(path(QStringLiteral("out.txt"))),
            "Email\r\nanna.keller@harbourview.org\r\nx@harbourview.org\r\n");
  // Status lines name the member by its place in the archive, not by a temporary path.
  EXPECT_TRUE(r.err.contains("Processing file: a.zip!/inner/first.txt"))
      << r.err.toStdString();
  // A field with a comma or a quote is wrapped in quotes and its inner quotes are doubled; the
  // plain fields in the rows above stand bare.
  EXPECT_EQ(csv_field("a,\"b\""), QByteArray("\"a,\"\"b\"\"\""));

  // "-" sends the report to standard output, as it does the output.
  QProcess to_pipe;
  start(to_pipe, {QStringLiteral("-q"), QStringLiteral("--report"), QStringLiteral("-"), QStringLiteral("-o"),
                  QStringLiteral("out2.txt"), QStringLiteral("a.zip"), QStringLiteral("b.txt")});
  ASSERT_TRUE(to_pipe.waitForFinished(60000));
  EXPECT_EQ(to_pipe.exitCode(), 0);
  // Equal to the report file byte for byte, so with -q nothing else may be mixed into standard
  // output.
  EXPECT_EQ(to_pipe.readAllStandardOutput(), report);
  // Taking "-" as an ordinary name would have left a file called that in the working folder.
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("-"))));
}

TEST_F(Cli, DashOutputWritesTheOutputFilesBytesToStandardOutput) {
  copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("kinds"));
  // This run writes the file that the bytes from standard output are compared with, header and CR
  // LF endings included.
  ASSERT_EQ(run({QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("kinds")}).exit_code, 0);
  QProcess process;
  start(process, {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("kinds")});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardOutput(), test_support::read_file(path(QStringLiteral("out.txt"))));
}

TEST_F(Cli, MergeOfTwoHalfJobsEqualsOneJobOverTheWhole) {
  copy_fixture(QStringLiteral("job/kinds"), QStringLiteral("kinds"));
  // Sorted by name, so the two halves put together list the files in the same order as the single
  // run; the merged output can then equal the whole one byte for byte.
  QStringList files = QDir(path(QStringLiteral("kinds"))).entryList(QDir::Files, QDir::Name);
  for (QString &file : files) file = QStringLiteral("kinds/") + file;
  // One address that is also found in kinds and one that is new, so the merge has to drop a
  // repeated address and still keep the rest.
  write(QStringLiteral("extra.txt"), "anna.keller@harbourview.org zed@harbourview.org\n");
  files << QStringLiteral("extra.txt");
  const qsizetype half = files.size() / 2;
  ASSERT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("whole.txt")} + files).exit_code, 0);
  ASSERT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("part1.txt")} + files.mid(0, half)).exit_code, 0);
  ASSERT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("part2.txt")} + files.mid(half)).exit_code, 0);
  write(QStringLiteral("empty.txt"), "");
  // The empty file sits between the two parts and must count as holding no addresses, neither
  // refused nor ending the merge early.
  const CliRun merged = run({QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("merged.txt"),
                             QStringLiteral("part1.txt"), QStringLiteral("empty.txt"), QStringLiteral("part2.txt")});
  ASSERT_EQ(merged.exit_code, 0) << merged.err.toStdString();
  // Guards the comparison below, which two outputs without addresses would pass as well.
  EXPECT_GT(addresses_in(QStringLiteral("whole.txt")).size(), 5);
  EXPECT_EQ(test_support::read_file(path(QStringLiteral("merged.txt"))), test_support::read_file(path(QStringLiteral("whole.txt"))));
  // Anything but output files is refused, and nothing is written.
  const CliRun refused = run({QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("bad.txt"), QStringLiteral("extra.txt")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err.toStdString(), HasSubstr("is not an output file"));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bad.txt"))));
}

}  // namespace
