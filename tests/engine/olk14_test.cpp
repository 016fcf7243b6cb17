// Outlook for Mac 2011 message sources: header window, walk back, CR line ends, temporary file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include "engine/file_entry.h"
#include "engine/file_entry_test_support.h"
#include "support/test_support.h"

using test_support::fixture;

namespace {

// The engine's return value must equal the number of callback calls, because collect_address
// returns 1 for each address. The check sits in this helper, so every scan made through it covers
// that too.
CollectedAddresses scan_olk14(const QString &path) {
  CollectedAddresses found;
  const int count = extract_emails_from_olk14(path.toUtf8().constData(), collect_address, &found);
  EXPECT_EQ(count, static_cast<int>(found.all.size()));
  return found;
}

// Points the temporary folder at a private one for the life of the object.
class PrivateTempFolder {
 public:
  // dir_ is declared before old_, so the folder exists and the previous TMPDIR has been read
  // before the body overwrites the variable.
  PrivateTempFolder() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
  // The destructor body runs before the members are destroyed, so TMPDIR stops naming the folder
  // before QTemporaryDir removes it.
  ~PrivateTempFolder() { qputenv("TMPDIR", old_); }
  // Hidden entries are listed too, so a leftover whose name begins with a dot would also show.
  QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
};

}  // namespace

TEST(Olk14, FindsSenderAndRecipientsButNotTheBody) {
  const CollectedAddresses found = scan_olk14(fixture("mail_olk14_source.olk14MsgSource"));
  EXPECT_EQ(found.unique(), (std::set<std::string>{"ylva.strand@lakeside-pottery.se", "ake.moberg@fjord-cabins.no",
                                                   "eva.lunde@fjord-cabins.no", "tor.bakke@fjord-cabins.no",
                                                   "stig.hav@fjord-cabins.no"}));
}

// The six prefix bytes put the first header name at byte 6, so in "To: " the colon is at byte 8,
// inside the searched bytes 5 to 99. Without the prefix, the colon of "From: " is at byte 4,
// before the window, and the next one, after "To", is at byte 132, beyond it.
TEST(Olk14, HeaderWindowAndFolding) {
  const QByteArray prefix("\x01\x02\x03\x04\x05\x06", 6);
  struct Case {
    const char *what;
    QByteArray source;
    std::set<std::string> found;
  } cases[] = {
      // Folded lines are joined before the header filter sees them, so From keeps its second line.
      {"a folded From is joined",
       prefix + "From: a1@lakeside-pottery.se,\r a2@lakeside-pottery.se\rTo: b1@fjord-cabins.no\r\rbody",
       {"a1@lakeside-pottery.se", "a2@lakeside-pottery.se", "b1@fjord-cabins.no"}},
      {"a line folded with a tab is not joined",
       prefix + "From: a1@lakeside-pottery.se,\r\ta2@lakeside-pottery.se\rTo: b1@fjord-cabins.no\r\r",
       {"a1@lakeside-pottery.se", "b1@fjord-cabins.no"}},
      {"a folded To keeps every line", prefix + "To: b1@fjord-cabins.no,\r b2@fjord-cabins.no\r\r",
       {"b1@fjord-cabins.no", "b2@fjord-cabins.no"}},
      {"the cut at the first empty line", prefix + "To: b1@fjord-cabins.no\r\rCc: b2@fjord-cabins.no\r",
       {"b1@fjord-cabins.no"}},
      {"the walk back reaches a hyphenated name",
       prefix + "Delivered-To: b1@fjord-cabins.no\r\r", {"b1@fjord-cabins.no"}},
      {"the first header at byte 0, longer than the search window",
       "From: " + QByteArray(100, 'x') + " a1@lakeside-pottery.se\rTo: b1@fjord-cabins.no\r\r", {}},
      {"no colon and space in bytes 5 to 99", prefix + QByteArray(120, 'y') + "To: b1@fjord-cabins.no\r\r", {}},
      {"fewer than 10 bytes of header", prefix + "To: b\r\r", {}},
  };
  // Each case scans a file in a folder of its own. Sets are compared, so an unexpected address
  // fails a case just as a lost one does.
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath("m.olk14MsgSource");
    ASSERT_TRUE(test_support::write_file(path, c.source));
    EXPECT_EQ(scan_olk14(path).unique(), c.found) << c.what;
  }
}

TEST(Olk14, TemporaryFileIsAlwaysDeleted) {
  QTemporaryDir dir;
  PrivateTempFolder temp;
  const QString kept = dir.filePath("kept.olk14MsgSource");
  const QString none = dir.filePath("none.olk14MsgSource");
  ASSERT_TRUE(test_support::write_file(kept, QByteArray(6, '\0') + "To: b1@fjord-cabins.no\r\r"));
  // This header is well over ten bytes long, so the null result comes from having no sender or
  // recipient line, not from the length limit.
  ASSERT_TRUE(test_support::write_file(none, QByteArray(6, '\0') + "Subject: nothing kept here\r\r"));
  EXPECT_EQ(scan_olk14(kept).all.size(), 1u);
  EXPECT_EQ(olk14_header_text(none.toUtf8().constData()), nullptr);
  // Checked after both outcomes, one with an address found and one with nothing kept, so neither
  // may leave a file behind.
  EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(", ").toStdString();
}

TEST(Olk14, UnreadableOrGarbageGivesNothingOrWhatCanBeRead) {
  EXPECT_EQ(olk14_header_text("/nonexistent-corvane/m.olk14MsgSource"), nullptr);
  const CollectedAddresses found = scan_olk14(fixture("mail_random_bytes.olk14MsgSource"));
  EXPECT_TRUE(found.all.empty());
}
