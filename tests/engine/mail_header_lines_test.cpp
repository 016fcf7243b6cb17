// The sender and recipient header lines kept by get_mail_header_lines, from a file and from memory.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "engine/file_entry.h"
#include "support/test_support.h"

namespace {

// The kept lines as a string; "<null>" when nothing was kept.
std::string taken(char *lines) {
  if (!lines) return "<null>";
  std::string result(lines);
  std::free(lines);
  return result;
}

// What both entries keep; "<differ>" when the file and the text give different lines.
std::string header_lines_of(const QByteArray &message) {
  QTemporaryDir dir;
  const QString path = dir.filePath("m.eml");
  if (!test_support::write_file(path, message)) return "<unwritable>";
  const std::string from_file = taken(get_mail_header_lines(path.toUtf8().constData()));
  const std::string from_text = taken(get_mail_header_lines_from_text(message.constData(), size_t(message.size())));
  return from_file == from_text ? from_file : "<differ>";
}

}  // namespace

TEST(MailHeaderLines, KeepsSenderAndRecipientLines) {
  struct Case {
    const char *what;
    QByteArray message;
    std::string kept;
  } cases[] = {
      {"names in any case, other headers dropped",
       "Return-Path: <a@x.de>\nFROM: A <a@x.de>\nSender: s@x.de\nDelivered-To: d@x.de\nREPLY-TO: r@x.de\n"
       "Subject: Hi\nTo: t@x.de\ncC: c@x.de\nBcc: b@x.de\n\nbody: z@x.de\n",
       "from: a <a@x.de>\ndelivered-to: d@x.de\nreply-to: r@x.de\nto: t@x.de\ncc: c@x.de\nbcc: b@x.de\n"},
      {"continuation lines after To, Cc and Bcc",
       "To: a@x.de,\n b@x.de,\n\tc@x.de\nCc: d@x.de,\n e@x.de\nSubject: s\n f@x.de\n\n",
       "to: a@x.de,\n b@x.de,\n\tc@x.de\ncc: d@x.de,\n e@x.de\n"},
      {"only the first line of From and Reply-To",
       "From: a@x.de,\n b@x.de\nReply-To: c@x.de,\n\td@x.de\n\n", "from: a@x.de,\nreply-to: c@x.de,\n"},
      {"stops at an empty CR LF line", "To: a@x.de\r\n\r\nFrom: b@x.de\r\n", "to: a@x.de\r\n"},
      {"stops at an empty LF line", "Subject: s\n\nTo: a@x.de\n", "<null>"},
      {"a header without an empty line ends with the file", "To: a@x.de\nFrom: b@x.de", "to: a@x.de\nfrom: b@x.de"},
      {"an mbox separator line is not a From header",
       "From a@x.de Mon Jan  1 00:00:00 2024\nTo: b@x.de\n\n", "to: b@x.de\n"},
      {"no kept line", "Subject: hello\nDate: today\n\nTo: a@x.de\n", "<null>"},
      {"empty file", "", "<null>"},
      {"a NUL inside a kept line drops the rest of that line", QByteArray("To: a@x.de\0junk\nCc: b@x.de\n\n", 28),
       "to: a@x.decc: b@x.de\n"},
      {"no Message-ID and no Exchange routing lines",
       "Message-ID: <AB12@ex01.corp.local>\nX-MS-Exchange-Organization-AuthAs: KEVIN.ROAST@BEN\n"
       "From: Kevin <kevin@x.de>\n\n",
       "from: kevin <kevin@x.de>\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(header_lines_of(c.message), c.kept) << c.what;
}

TEST(MailHeaderLines, LongHeaderIsCutNearTenKilobytes) {
  QByteArray message = "To: first@x.de,\n";
  const QByteArray line = " someone.with.a.long.name@example-host.de,\n";
  while (message.size() < 12000) message += line;
  message += "Cc: late@x.de\n\n";
  const std::string kept = header_lines_of(message);
  EXPECT_LE(kept.size(), 10239u);
  EXPECT_GT(kept.size(), 10000u);
  EXPECT_EQ(kept.rfind("to: first@x.de,\n", 0), 0u);
  EXPECT_EQ(kept.find("late@x.de"), std::string::npos);
}

TEST(MailHeaderLines, UnopenableFileGivesNull) {
  EXPECT_EQ(get_mail_header_lines("/nonexistent-corvane/m.eml"), nullptr);
}
