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
      {"a NUL inside a kept line separates like a blank", QByteArray("To: a@x.de\0junk\nCc: b@x.de\n\n", 28),
       "to: a@x.de junk\ncc: b@x.de\n"},
      {"no Message-ID and no Exchange routing lines",
       "Message-ID: <AB12@ex01.corp.local>\nX-MS-Exchange-Organization-AuthAs: KEVIN.ROAST@BEN\n"
       "From: Kevin <kevin@x.de>\n\n",
       "from: kevin <kevin@x.de>\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(header_lines_of(c.message), c.kept) << c.what;
}

TEST(MailHeaderLines, LongRecipientListIsKeptWhole) {
  // Forty-odd kilobytes of To: every one of the thousand continuation lines is kept.
  QByteArray message = "To: first@x.de,\n";
  for (int i = 0; i < 1000; ++i) message += " someone" + QByteArray::number(i) + ".with.a.long.name@example-host.de,\n";
  message += "Cc: late@x.de\n\nbody\n";
  ASSERT_GT(message.size(), 40000);
  const std::string kept = header_lines_of(message);
  EXPECT_EQ(kept.rfind("to: first@x.de,\n", 0), 0u);
  EXPECT_NE(kept.find(" someone999.with.a.long.name@example-host.de,\n"), std::string::npos);
  EXPECT_NE(kept.find("cc: late@x.de\n"), std::string::npos);
}

TEST(MailHeaderLines, HeaderPastTheBoundIsCutAtALineAndSaysSo) {
  const QByteArray header = "To: a@x.de,\n b@x.de,\n c@x.de\n\nbody d@x.de\n";
  struct Case {
    size_t bound;
    std::string kept;
    bool cut;
  } cases[] = {
      {size_t(header.size()), "to: a@x.de,\n b@x.de,\n c@x.de\n", false},
      {30, "to: a@x.de,\n b@x.de,\n c@x.de\n", false},  // the empty line ends it within the bound
      {29, "to: a@x.de,\n b@x.de,\n c@x.de\n", true},   // its lines fit, its end does not
      {28, "to: a@x.de,\n b@x.de,\n", true},             // " c@x.de" would run past it
      {5, "", true},
  };
  for (const Case &c : cases) {
    const MailHeaderLines lines = mail_header_lines(header.constData(), header.size(), c.bound);
    EXPECT_EQ(lines.kept, c.kept) << c.bound;
    EXPECT_EQ(lines.cut, c.cut) << c.bound;
  }
  EXPECT_EQ(mail_header_lines(header.constData(), header.size()).header_end, 30u);  // just past the empty line
}

TEST(MailHeaderLines, NulBytesAreNotTakenForTheEnd) {
  const QByteArray message("\0To: a@x.de,\n b@x.de\0\nFrom: c@x.de\n\n", 36);
  // A line that begins with NUL is no field, but the header goes on past it.
  EXPECT_EQ(header_lines_of(message), "from: c@x.de\n");
  EXPECT_EQ(header_lines_of(message.mid(1)), "to: a@x.de,\n b@x.de \nfrom: c@x.de\n");
}

TEST(MailHeaderLines, UnopenableFileGivesNull) {
  EXPECT_EQ(get_mail_header_lines("/nonexistent-corvane/m.eml"), nullptr);
}
