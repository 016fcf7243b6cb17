// The text of Internet mail: quoted-printable (soft line breaks joined), base64 text parts,
// header lines and body.
#include <gtest/gtest.h>


#include "convert/mail_decoder.h"
#include "convert/transfer_decoding.h"
#include "engine/file_entry_test_support.h"
#include "support/test_support.h"

using test_support::fixture;

namespace {

CollectedAddresses scan_message(const QByteArray &message) {
  CollectedAddresses found;
  scan_message_text(message, collect_address, &found);
  return found;
}

CollectedAddresses scan_eml(const QString &path) { return scan_message(test_support::read_file(path)); }

}  // namespace

TEST(QuotedPrintable, DecodesEscapesJoinsSoftBreaksAndKeepsTheRest) {
  struct Case {
    QByteArray in, out;
  } cases[] = {
      // Soft line breaks, LF and CR LF, wherever the encoder wrapped.
      {"anna.be=\nrg@birchwood-joinery.de", "anna.berg@birchwood-joinery.de"},
      {"anna.berg@birchwood-joi=\r\nnery.de", "anna.berg@birchwood-joinery.de"},
      {"anna.berg=\n@birchwood-joinery.de", "anna.berg@birchwood-joinery.de"},
      {"anna.berg@=\r\nbirchwood-joinery.de", "anna.berg@birchwood-joinery.de"},
      {"line=\n", "line"},
      {"=\n=3D", "="},  // the break is joined, and what follows is an escape again
      // Escapes.
      {"anna.berg=40birchwood-joinery.de", "anna.berg@birchwood-joinery.de"},
      {"f=C3=B6r =c3=a4", "f\xC3\xB6r \xC3\xA4"},
      {"=3D3D", "=3D"},  // decoded bytes are not looked at again
      // Left as they are.
      {"=4\nx", "=4\nx"},  // one digit, then a line break
      {"=\rx", "=\rx"},  // a carriage return alone is not a line break
      {"=G1=41", "=G1A"},
      {"=\x01=41", "=\x01=41"},  // the two bytes after '=' are skipped, '=' among them
      {"end=", "end="},
      {"end=4", "end=4"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(decode_quoted_printable(c.in), c.out) << c.in.toStdString();
}

TEST(QuotedPrintable, WholeTextIsDecodedOnlyWhenItMentionsTheEncoding) {
  EXPECT_TRUE(scan_message("anna.berg=40birchwood-joinery.de, no mention\n").all.empty());
  EXPECT_EQ(scan_message("QUOTED-Printable only in the text: anna.berg=40birchwood-joinery.de\n").unique(),
            std::set<std::string>{"anna.berg@birchwood-joinery.de"});
}

// Whatever the pieces a text arrives in, it decodes as one: groups of four, line breaks and
// other characters skipped, padding ending a group (two texts written one after another).
TEST(Base64Decoder, DecodesTheSameInPiecesOfAnySize) {
  const QByteArray data = "anna.berg@birchwood-joinery.de writes \x00\xff\x80 and more";
  const struct {
    const char *what;
    QByteArray text;
    QByteArray decoded;
  } cases[] = {
      {"one line", data.toBase64(), data},
      {"lines of 76", data.toBase64(QByteArray::Base64Encoding).insert(76, "\r\n").insert(40, "\n"), data},
      {"two texts one after another", QByteArray("YQ==Yg==YWJj"), QByteArray("abc").prepend("ab")},
      {"other characters skipped", QByteArray("Y*W!J j\tZA"), QByteArray("abcd")},
      {"a group cut short", QByteArray("YWJjZA=") + "YWJj", QByteArray("abcdabc")},
      {"nothing", QByteArray(), QByteArray()},
  };
  for (const auto &c : cases) {
    for (qsizetype piece = 1; piece <= c.text.size() + 1; ++piece) {
      Base64Decoder decoder;
      std::string out;
      for (qsizetype at = 0; at < c.text.size(); at += piece)
        decoder.decode(c.text.constData() + at, static_cast<size_t>(std::min(piece, c.text.size() - at)), out);
      EXPECT_EQ(QByteArray::fromStdString(out), c.decoded) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(Base64Parts, DecodesTextPartsOnly) {
  const QByteArray text_part = "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n";
  const QByteArray encoded = QByteArray("Write to anna.berg@birchwood-joinery.de today").toBase64();
  struct Case {
    const char *what;
    QByteArray message;
    std::set<std::string> found;
  } cases[] = {
      {"a text part", "--b\n" + text_part + encoded + "\n\n--b--\n", {"anna.berg@birchwood-joinery.de"}},
      {"markers in any case, CR LF lines, body wrapped",
       "--b\r\ncontent-type: TEXT/html\r\nCONTENT-TRANSFER-ENCODING: BASE64\r\n\r\n" + encoded.left(20) + "\r\n" +
           encoded.mid(20) + "\r\n\r\n",
       {"anna.berg@birchwood-joinery.de"}},
      {"characters outside the alphabet are skipped",
       text_part + encoded.left(8) + "*!" + encoded.mid(8, 12) + " \t" + encoded.mid(20) + "\n\n",
       {"anna.berg@birchwood-joinery.de"}},
      {"not text", "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n" + encoded + "\n\n", {}},
      {"part headers split by an empty line",
       "Content-Type: text/plain\n\nContent-Transfer-Encoding: base64\n\n" + encoded + "\n\n", {}},
      {"no base64 marker anywhere", "Content-Type: text/plain\n\n" + encoded + "\n\n", {}},
      {"UTF-16 text stops at its first zero byte",
       text_part + QByteArray("a\0n\0n\0a\0@\0b\0", 12).toBase64() + "\n\n", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(scan_message(c.message).unique(), c.found) << c.what;
}

TEST(EmlReader, WrappedQuotedPrintableAddressIsFoundWhole) {
  for (const char *name : {"mail_qp_wrapped_address.eml", "mail_qp_wrapped_address_crlf.eml"}) {
    const CollectedAddresses found = scan_eml(fixture(QString::fromLatin1(name)));
    EXPECT_TRUE(found.has("greta.lund@harbour-bakery.com")) << name;
    EXPECT_FALSE(found.has("und@harbour-bakery.com")) << name;
    // Folded To: every line; folded From: the first line only; Sender is not searched.
    for (const char *address : {"britt.ek@lakeside-pottery.se", "arne.sol@fjord-cabins.no",
                                "kari.nil@fjord-cabins.no", "per.haug@fjord-cabins.no"}) {
      EXPECT_TRUE(found.has(address)) << name << ": " << address;
    }
    EXPECT_FALSE(found.has("sven.ray@lakeside-pottery.se")) << name;
    EXPECT_FALSE(found.has("ola.sender@fjord-cabins.no")) << name;
  }
}

TEST(EmlReader, MultipartFindsBase64TextButNotAttachments) {
  const CollectedAddresses found = scan_eml(fixture("mail_multipart_base64.eml"));
  EXPECT_EQ(found.unique(), (std::set<std::string>{"lena.berg@lakeside-pottery.se", "ivan.roos@fjord-cabins.no",
                                                   "hugo.falk@fjord-cabins.no"}));
}

TEST(EmlReader, EmlxWithItsByteCountLineReadsLikeEml) {
  const CollectedAddresses found = scan_eml(fixture("mail_byte_count.emlx"));
  EXPECT_EQ(found.unique(), (std::set<std::string>{"nora.holm@lakeside-pottery.se", "otto.dal@fjord-cabins.no",
                                                   "rut.salo@fjord-cabins.no"}));
}

TEST(EmlReader, HeaderAndBodyEdges) {
  // Without kept header lines the whole text is scanned, header included.
  EXPECT_EQ(scan_message("Sender: ola.sender@fjord-cabins.no\n\nbody rut.salo@fjord-cabins.no\n").unique(),
            (std::set<std::string>{"ola.sender@fjord-cabins.no", "rut.salo@fjord-cabins.no"}));
  // Kept header lines without an empty line after them: the whole text follows them, so the
  // header's addresses reach the callback twice.
  const CollectedAddresses no_body = scan_message("To: otto.dal@fjord-cabins.no\nSubject: s");
  EXPECT_EQ(std::count(no_body.all.begin(), no_body.all.end(), "otto.dal@fjord-cabins.no"), 2);
  // Only the kept lines of the header are scanned when there is a body.
  EXPECT_EQ(scan_message("Sender: ola.sender@fjord-cabins.no\nTo: otto.dal@fjord-cabins.no\n\nhi\n").unique(),
            std::set<std::string>{"otto.dal@fjord-cabins.no"});
  EXPECT_TRUE(scan_message("").all.empty());
  EXPECT_TRUE(scan_eml(QStringLiteral("/nonexistent-corvane/m.eml")).all.empty());
}

TEST(EmlReader, LongRecipientListAndNulBytes) {
  // A header of some forty kilobytes: every recipient counts, not only those of its first 10 kB.
  QByteArray message = "From: nora.holm@lakeside-pottery.se\nTo: ";
  for (int i = 0; i < 1000; ++i) message += "Recipient <recipient" + QByteArray::number(i) + "@fjord-cabins.no>,\n  ";
  message += "last@fjord-cabins.no\nSubject: many\n\nhello\n";
  ASSERT_GT(message.size(), 40000);
  EXPECT_EQ(scan_message(message).unique().size(), 1002u);
  // A NUL in the body is passed over, not taken for the end of the text.
  EXPECT_EQ(scan_message(QByteArray("To: otto.dal@fjord-cabins.no\n\nbefore\0 after rut.salo@fjord-cabins.no\n", 69))
                .unique(),
            (std::set<std::string>{"otto.dal@fjord-cabins.no", "rut.salo@fjord-cabins.no"}));
}

TEST(EmlReader, BinaryGarbageEndsQuietly) {
  for (const char *name : {"mail_random_bytes.eml", "mail_random_bytes.emlx"}) {
    testing::internal::CaptureStderr();
    scan_eml(fixture(QString::fromLatin1(name)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
  }
}
