// The file entry: skip list, UTF-16 by byte-order mark, dispatch by extension, the stream reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/file_entry.h"
#include "engine/file_entry_test_support.h"
#include "support/test_support.h"

using test_support::fixture;
using test_support::write_file;

namespace {

QByteArray utf16(const QString &text, bool big_endian) {
  QByteArray out = big_endian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.append(big_endian ? hi : lo).append(big_endian ? lo : hi);
  }
  return out;
}

CollectedAddresses scan_file(const QString &path, int *count = nullptr) {
  CollectedAddresses found;
  const int n = extract_emails_from_file(path.toUtf8().constData(), collect_address, &found, nullptr, nullptr);
  if (count) *count = n;
  return found;
}

}  // namespace

TEST(SkippedExtension, IsTakenFromTheWholePathLowerCasedAndCutAt15Bytes) {
  struct Case {
    const char *path;
    bool skipped;
  } cases[] = {
      {"/home/u/photo.JPG", true},
      {"/home/u/backup.tar.gz", true},
      {"/home/u/Mail.msmessagestore", true},
      {"/home/u/.DS_Store", true},
      {"/home/u/disk.sparseimage", true},
      {"/home/u/part.emlxpart", true},
      {"/home/u/notes.txt", false},
      {"/home/u/README", false},
      {"/home/u/archive.tbz2", false},
      // The last '.' anywhere in the path counts, also inside a folder name.
      {"/home/u/old.zip/readme", false},
      {"/home/u/trailing.", false},
      // 16 bytes after the dot: only the first 15 are compared.
      {"/home/u/x.msmessagestoreab", false},
  };
  for (const Case &c : cases) EXPECT_EQ(is_skipped_extension(c.path), c.skipped) << c.path;
}

TEST(FileEntry, SkippedFileIsNeverOpened) {
  QTemporaryDir dir;
  const QString path = dir.filePath("contacts.png");
  ASSERT_TRUE(write_file(path, "reach me at anna.berg@birchwood-joinery.de\n"));
  testing::internal::CaptureStderr();
  int count = -1;
  EXPECT_TRUE(scan_file(path, &count).all.empty());
  EXPECT_EQ(count, 0);
  // Not even the missing-file message: the name alone decides.
  EXPECT_EQ(scan_file(dir.filePath("missing.mp3")).all.size(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FileEntry, Utf16ByMarkWhateverTheExtension) {
  QTemporaryDir dir;
  const QString text = QStringLiteral("Grüße an ivar.strand@birchwood-joinery.de!\r\n");
  struct Case {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"le.txt", utf16(text, false)},
      {"be.txt", utf16(text, true)},
      // A message file starting with a mark is read as UTF-16, not as a compound document.
      {"saved.MSG", utf16(text, false)},
      {"source.olk14MsgSource", utf16(text, true)},
      // An odd byte at the end is ignored.
      {"odd.txt", utf16(text, false) + QByteArray(1, 'x')},
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(write_file(path, c.bytes));
    int count = 0;
    const CollectedAddresses found = scan_file(path, &count);
    EXPECT_EQ(found.all, std::vector<std::string>{"ivar.strand@birchwood-joinery.de"}) << c.name;
    EXPECT_EQ(count, 1) << c.name;
  }
  // The read is sized by the file: a mark alone, or with one byte after it, gives nothing.
  for (const QByteArray &bytes : {QByteArray("\xFF\xFE", 2), QByteArray("\xFE\xFF" "a", 3)}) {
    const QString path = dir.filePath("short.txt");
    ASSERT_TRUE(write_file(path, bytes));
    EXPECT_TRUE(scan_file(path).all.empty());
  }
}

TEST(FileEntry, Utf16IsScannedOnlyUpToItsFirstZeroUnit) {
  QTemporaryDir dir;
  const QString path = dir.filePath("zero.txt");
  QByteArray bytes = utf16(QStringLiteral("anna.berg@birchwood-joinery.de "), false);
  bytes.append(QByteArray(2, '\0'));
  bytes.append(utf16(QStringLiteral("carl.olsen@birchwood-joinery.de"), false).mid(2));
  ASSERT_TRUE(write_file(path, bytes));
  EXPECT_EQ(scan_file(path).all, std::vector<std::string>{"anna.berg@birchwood-joinery.de"});
}

TEST(FileEntry, LargeUtf16IsReadInPiecesWithNothingLostAtTheirEdges) {
  // Pieces hold kUtf16PieceUnits units after the byte-order mark. Addresses straddle the first
  // and third edges, a character outside the BMP (a surrogate pair) the second; in both byte
  // orders the addresses are those of the whole text.
  const qsizetype piece = qsizetype(kUtf16PieceUnits);
  QString text;
  const auto pad_to = [&text](qsizetype units) { text += QString(units - text.size(), QLatin1Char('w')); };
  pad_to(piece - 8);
  text += QStringLiteral(" first.edge@birchwood-joinery.de ");  // from 7 units before the edge
  pad_to(2 * piece - 2);
  text += QStringLiteral(" \U0001F600 second.edge@birchwood-joinery.de ");  // the pair's halves apart
  // The third piece began a unit early, with the pair's first half: its edge is at 3 * piece - 1.
  pad_to(3 * piece - 3);
  text += QStringLiteral(" third.edge@birchwood-joinery.de");  // from 1 unit before the edge
  const std::vector<std::string> expected = {"first.edge@birchwood-joinery.de", "second.edge@birchwood-joinery.de",
                                             "third.edge@birchwood-joinery.de"};
  QTemporaryDir dir;
  for (const bool big_endian : {false, true}) {
    const QString path = dir.filePath(big_endian ? "be.txt" : "le.txt");
    ASSERT_TRUE(write_file(path, utf16(text, big_endian)));
    EXPECT_EQ(scan_file(path).all, expected) << big_endian;
  }
}

TEST(FileEntry, PlainFilesGoThroughTheStreamReader) {
  QTemporaryDir dir;
  struct Case {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"plain.txt", "To anna.berg@birchwood-joinery.de and ANNA.BERG@BIRCHWOOD-JOINERY.DE\n"},
      {"utf8-mark.csv", "\xEF\xBB\xBF" "anna.berg@birchwood-joinery.de;x\n"},
      // Internet mail reaching the entry directly is plain bytes here.
      {"message.eml", "From: anna.berg@birchwood-joinery.de\n\nbody\n"},
  };
  for (const Case &c : cases) {
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(write_file(path, c.bytes));
    const CollectedAddresses found = scan_file(path);
    EXPECT_FALSE(found.all.empty()) << c.name;
    EXPECT_EQ(found.unique(), std::set<std::string>{"anna.berg@birchwood-joinery.de"}) << c.name;
  }
}

TEST(FileEntry, BytesAlreadyReadGiveWhatTheFileGives) {
  // A caller that has read a small file whole hands over its bytes: every way of the entry
  // (skip list, UTF-16 mark, olk14 by name, too short to scan, plain) ends as for the file.
  QTemporaryDir dir;
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"plain.txt", "To anna.berg@birchwood-joinery.de, carl.olsen@birchwood-joinery.de\n"},
      {"short.txt", "a@b.de"},
      {"photo.jpg", "anna.berg@birchwood-joinery.de"},
      {"wide.txt", utf16(QStringLiteral("ivar.strand@birchwood-joinery.de"), false)},
      {"wide-be.dat", utf16(QStringLiteral("ivar.strand@birchwood-joinery.de"), true)},
      {"mail.olk14MsgSource", test_support::read_file(fixture(QStringLiteral("mail_olk14_source.olk14MsgSource")))},
  };
  for (const auto &c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(write_file(path, c.bytes));
    int from_file = 0;
    const CollectedAddresses expected = scan_file(path, &from_file);
    CollectedAddresses found;
    const int from_bytes = extract_emails_from_file_bytes(path.toUtf8().constData(), c.bytes.constData(),
                                                          size_t(c.bytes.size()), collect_address, &found, nullptr);
    EXPECT_EQ(found.all, expected.all) << c.name;
    EXPECT_EQ(from_bytes, from_file) << c.name;
  }
}

TEST(FileEntry, MissingFileIsReportedByTheProbeAndByTheStreamPath) {
  const std::string path = "/nonexistent-corvane/dir/file.txt";
  testing::internal::CaptureStderr();
  CollectedAddresses found;
  EXPECT_EQ(extract_emails_from_file(path.c_str(), collect_address, &found, nullptr, nullptr), 0);
  const std::string line = "Failed to open file: " + path + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(extract_emails_from_file(nullptr, collect_address, &found, nullptr, nullptr), 0);
}

TEST(FileEntry, ExtensionInCapitalsReachesItsReader) {
  QTemporaryDir dir;
  const QString olk = dir.filePath("SOURCE.OLK14MSGSOURCE");
  ASSERT_TRUE(QFile::copy(fixture("mail_olk14_source.olk14MsgSource"), olk));
  const CollectedAddresses found = scan_file(olk);
  EXPECT_TRUE(found.has("ylva.strand@lakeside-pottery.se"));
  EXPECT_FALSE(found.has("body.only@fjord-cabins.no"));
}
