// Which file names some reader takes by extension: the job hands such files to its workers one
// by one instead of in batches, so a wrong answer costs speed, never a result.
#include "convert/reader_table.h"

#include <gtest/gtest.h>

#include <QString>

TEST(ReaderTable, FileNamesTakenByExtension) {
  const struct {
    const char *name;
    bool taken;
  } cases[] = {
      {"/home/ann/report.pdf", true},     {"letter.DOCX", true},       {"backup.tar.gz", true},
      {"mail/Inbox.mbox", true},          {"Outlook.pst", true},       {"r\u00e9sum\u00e9.odt", true},
      {"notes.txt", false},               {"README", false},           {"archive.pdf/notes", false},
      {"trailing.", false},               {"x.documentation", false},  {"x.pd\u00e9", false},
      {".zip", true},                     {"x.zipx", false},
  };
  for (const auto &c : cases) EXPECT_EQ(reader_takes_file_name(QString::fromUtf8(c.name)), c.taken) << c.name;
}
