// Helper programs: where they are looked for, the exact arguments they get, the log
// lines, and the catdoc family turning old office files into UTF-8 text.
#include "app/logging.h"
#include "app/logging_machines.h"
#include "convert/cut_compound_document.h"
#include "convert/helper_tools.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using test_support::fixture;
using test_support::read_file;
using test_support::write_file;

namespace {

void make_tool(const QString &path, const QByteArray &body = "exit 0\n") {
  write_file(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(FindHelper, ProgramFolderAndItsSubfoldersComeBeforePath) {
  const struct {
    QStringList present;  // relative to the scratch folder
    QString expected;     // relative; empty: not found
  } cases[] = {
      {{"prog/utils/bzip2"}, "prog/utils/bzip2"},
      {{"prog/cmd/bzip2", "prog/helpers/bzip2", "prog/utils/bzip2"}, "prog/cmd/bzip2"},
      {{"prog/helpers/bzip2", "prog/utils/bzip2", "path/bzip2"}, "prog/helpers/bzip2"},
      {{"prog/bzip2", "prog/cmd/bzip2", "path/bzip2"}, "prog/bzip2"},
      {{"path/bzip2"}, "path/bzip2"},
      {{"prog/utils/bzip2.exe"}, ""},
      {{}, ""},
  };
  for (const auto &c : cases) {
    QTemporaryDir scratch;
    for (const QString &tool : c.present) make_tool(scratch.filePath(tool));
    QDir().mkpath(scratch.filePath("path"));
    const QString expected = c.expected.isEmpty() ? QString() : scratch.filePath(c.expected);
    EXPECT_EQ(find_helper_in("bzip2", scratch.filePath("prog"), "/nonexistent:" + scratch.filePath("path")), expected)
        << c.present.join(", ").toStdString();
  }
}

TEST(FindHelper, OnPathOnlyProgramsCount) {
  QTemporaryDir scratch;
  write_file(scratch.filePath("path/catdoc"), "not runnable");
  QDir().mkpath(scratch.filePath("prog/utils/catdoc"));  // a folder of that name is no tool
  EXPECT_EQ(find_helper_in("catdoc", scratch.filePath("prog"), scratch.filePath("path")), "");
}

// The diagnostic log switched on for a simulated listed machine, in a scratch home folder.
class HelperLogLines : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    debuglog_reset_for_machines({"c1799564f2eefcaf63dd2e5cc08573e63856222a232dab2d91a17b232830d430"});
    testing::internal::CaptureStderr();
    debuglog_init("jyq", "AABBCCDDEEFF");
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    debuglog_reset_for_machines({});
    qputenv("HOME", saved_home);
  }
  QTemporaryDir home;
  QByteArray saved_home;
};

TEST_F(HelperLogLines, LookupAndRunsAreLogged) {
  const QString tool = home.filePath("prog/utils/catdoc");
  make_tool(tool, "echo converted\n");
  find_helper_in("catdoc", home.filePath("prog"), "");
  find_helper_in("xls2csv", home.filePath("prog"), "");
  run_cmd({tool, "-w", home.filePath("my letter.doc")}, home.filePath("out.txt"));
  runcmd({tool, "x"});

  const QString c_log = QString::fromUtf8(read_file(home.filePath("c_api_jyq.log")));
  EXPECT_TRUE(c_log.contains(": [helper] [catdoc] => [" + tool + "]\n")) << c_log.toStdString();
  EXPECT_TRUE(c_log.contains(": [helper] [xls2csv] => []\n")) << c_log.toStdString();
  const QString qt_log = QString::fromUtf8(read_file(home.filePath("api_jyq.xxx")));
  EXPECT_TRUE(qt_log.contains(": run_cmd: [" + tool + " -w \"" + home.filePath("my letter.doc") + "\"], out: " +
                              home.filePath("out.txt") + "\n"))
      << qt_log.toStdString();
  EXPECT_TRUE(qt_log.contains(": runcmd:" + tool + " x\n")) << qt_log.toStdString();
  EXPECT_EQ(read_file(home.filePath("out.txt")), "converted\n");
}

// Office files go to stand-in tools on PATH that print the arguments they got.
class OfficeToText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path = qgetenv("PATH");
    saved_locale = qgetenv("LC_ALL");
    for (const char *tool : {"catdoc", "xls2csv", "catppt"})
      make_tool(tools.filePath(tool), QByteArray("echo ") + tool + "\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
  }
  void TearDown() override {
    qputenv("PATH", saved_path);
    if (saved_locale.isNull()) qunsetenv("LC_ALL");
    else qputenv("LC_ALL", saved_locale);
  }
  void use_stand_ins() { qputenv("PATH", tools.path().toUtf8()); }

  QTemporaryDir tools;
  QTemporaryDir scratch;
  QByteArray saved_path;
  QByteArray saved_locale;
};

TEST_F(OfficeToText, EachKindGoesToItsToolWithFixedOptions) {
  use_stand_ins();
  const struct {
    const char *file;
    const char *expected;
  } cases[] = {
      {"Letter.DOC", "catdoc\n[-w]\n[-s]\n[cp1252]\n[-d]\n[utf-8]\n"},
      {"notes.rtf", "catdoc\n[-w]\n[-s]\n[cp1252]\n[-d]\n[utf-8]\n"},
      {"Sheet.XLS", "xls2csv\n[-s]\n[cp1252]\n[-d]\n[utf-8]\n"},
      {"deck.ppt", "catppt\n[-s]\n[cp1252]\n[-d]\n[utf-8]\n"},
  };
  for (const auto &c : cases) {
    const QString source = scratch.filePath(QString("it's \"%1\" $(x) ") + c.file);
    const QString destination = scratch.filePath("out.txt");
    ASSERT_TRUE(office_to_text(source, destination)) << c.file;
    EXPECT_EQ(read_file(destination).toStdString(), c.expected + ("[" + source.toStdString() + "]\n")) << c.file;
  }
}

TEST_F(OfficeToText, OtherKindsAndMissingToolsAreNotConverted) {
  use_stand_ins();
  const QString destination = scratch.filePath("out.txt");
  for (const char *source : {"", "report.docx", "table.csv", "noextension", "archive.doc.zip"})
    EXPECT_FALSE(office_to_text(source, destination)) << source;
  qputenv("PATH", scratch.path().toUtf8());
  EXPECT_FALSE(office_to_text(scratch.filePath("letter.doc"), destination));
  EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(OfficeToText, CatdocTextIsUtf8WhateverTheLocale) {
  qputenv("LC_ALL", "C");
  const QString destination = scratch.filePath("out.txt");
  ASSERT_TRUE(office_to_text(fixture("archives/cp1252_accents.rtf"), destination));
  EXPECT_EQ(read_file(destination).toStdString(), "Caf\u00e9 ren\u00e9@example.com\nsecond line\n");
}

TEST_F(OfficeToText, ToolErrorsLandInTheOutput) {
  // xls2csv on a file that is not a spreadsheet reports it, and that text is the output.
  const QString source = scratch.filePath("broken.xls");
  write_file(source, "this is not a spreadsheet\n");
  const QString destination = scratch.filePath("out.txt");
  ASSERT_TRUE(office_to_text(source, destination));
  EXPECT_FALSE(read_file(destination).isEmpty());
}

// A 10 KB damaged compound document (kept from a fuzz run) makes catdoc allocate without end:
// it is stopped at the bound for a file of that size, within about a second, and says so. A
// larger file gets a larger bound (a sparse one of 4 MiB, to a stand-in tool that eats memory).
TEST_F(OfficeToText, ToolsStopAtAMemoryBoundThatGrowsWithTheFile) {
  const QString source = QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/fuzz_regressions/msg_reader_fuzz/"
                                        "catdoc_allocates_without_end.doc");
  const QString destination = scratch.filePath("out.txt");
  const TextConversion text = office_text(source, destination, QStringLiteral("doc"), nullptr);
  EXPECT_TRUE(text.ran);
  EXPECT_EQ(text.cut_reason, "memory limit of 129 MiB reached");

  make_tool(tools.filePath("xls2csv"), "exec python3 -c 'b = []\nwhile True: b.append(b\"x\" * (8 << 20))'\n");
  qputenv("PATH", tools.path().toUtf8() + ':' + saved_path);  // the stand-in first, python3 after it
  QFile large(scratch.filePath("large.xls"));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(qint64(4) << 20));
  large.close();
  EXPECT_EQ(office_text(large.fileName(), destination, QStringLiteral("xls"), nullptr).cut_reason,
            "memory limit of 192 MiB reached");
  EXPECT_EQ(office_tool_memory_bound(int64_t{1} << 30), kHelperMemoryBound);
}

// A tool that never ends on a small file is stopped at the time bound of a file that size,
// not the two minutes every captured tool gets, and that is said.
TEST_F(OfficeToText, ToolsStopAtATimeBoundThatGrowsWithTheFile) {
  make_tool(tools.filePath("catppt"), "exec sleep 600\n");
  qputenv("PATH", tools.path().toUtf8() + ':' + saved_path);  // the stand-in first, sleep after it
  const QString source = scratch.filePath("deck.ppt");
  write_file(source, "a small presentation\n");
  const TextConversion text = office_text(source, scratch.filePath("out.txt"), QStringLiteral("ppt"), nullptr);
  EXPECT_TRUE(text.ran);
  EXPECT_EQ(text.cut_reason, "time limit of 11 s reached");

  constexpr int64_t kMiB = int64_t{1} << 20;
  const struct {
    int64_t bytes;
    int bound_ms;
  } cases[] = {{0, 10000},           {1, 11000},
               {kMiB, 11000},        {kMiB + 1, 12000},
               {100 * kMiB, 110000}, {111 * kMiB, kCapturedToolTimeBoundMs},
               {int64_t{1} << 50, kCapturedToolTimeBoundMs}};
  for (const auto &c : cases) EXPECT_EQ(office_tool_time_bound_ms(c.bytes), c.bound_ms) << c.bytes;
}

// The first 5,879 bytes of a real letter (a broken download, say) send catdoc round a loop for
// ever; padded with zeros to the length its allocation table gives, it reads them.
QString cut_letter() {
  return QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/real/doc-poi-57843-first-5879-bytes.doc");
}

TEST_F(OfficeToText, ADocumentCutShortIsReadPaddedToItsWholeLength) {
  const QString destination = scratch.filePath("out.txt");
  const TextConversion text = office_text(cut_letter(), destination, QStringLiteral("doc"), nullptr);
  EXPECT_TRUE(text.ran);
  EXPECT_EQ(text.cut_reason, "");
  EXPECT_TRUE(read_file(destination).contains("hkoplow@bellsouth.net"));
  EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{"out.txt"});  // the padded copy is gone

  // A relative destination named like an option: its padded copy reaches the tool as a file.
  use_stand_ins();
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(scratch.path()));
  const bool ran = office_text(cut_letter(), QStringLiteral("-V.txt"), QStringLiteral("doc"), nullptr).ran;
  QDir::setCurrent(saved);
  EXPECT_TRUE(ran);
  const QByteArray arguments = read_file(scratch.filePath("-V.txt"));
  EXPECT_TRUE(arguments.endsWith("[./-V.txt.whole]\n")) << arguments.toStdString();
}

TEST(CutCompoundDocument, OnlyACutFileWithItsWholeTableIsPadded) {
  QTemporaryDir scratch;
  const QByteArray letter = read_file(cut_letter());
  ASSERT_EQ(letter.size(), 5879);
  auto with = [&](const char *name, const QByteArray &bytes) {
    write_file(scratch.filePath(name), bytes);
    return scratch.filePath(name);
  };
  QByteArray far_directory = letter;
  far_directory[0x30 + 2] = char(0x10);  // the directory said to begin at sector 0x100001
  const struct {
    QString path;
    int64_t length;
  } cases[] = {
      {cut_letter(), 8192},
      {with("table_cut.doc", letter.left(1000)), 0},  // its one table sector is at 512..1023
      {with("header_only.doc", letter.left(512)), 0},
      {with("far_directory.doc", far_directory), 0},  // more than its table can describe
      {with("text.doc", "not a compound document at all\n"), 0},
      {scratch.filePath("missing.doc"), 0},
      {scratch.path(), 0},
  };
  for (const auto &c : cases) EXPECT_EQ(cut_compound_document_length(c.path), c.length) << c.path.toStdString();

  // The padded copy is whole by its own table, and holds the cut file's bytes first.
  const QString padded = scratch.filePath("padded.doc");
  write_file(padded, "an older file in the way\n");
  ASSERT_TRUE(write_padded_copy(cut_letter(), padded, 8192));
  const QByteArray copy = read_file(padded);
  EXPECT_EQ(copy.size(), 8192);
  EXPECT_EQ(copy.left(letter.size()), letter);
  EXPECT_EQ(copy.mid(letter.size()), QByteArray(8192 - letter.size(), '\0'));
  EXPECT_EQ(cut_compound_document_length(padded), 0);
}

}  // namespace
