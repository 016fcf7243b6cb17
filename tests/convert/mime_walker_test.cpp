// The MIME walker: the parts it finds, what it decodes, the file names it reads, its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mime_walker.h"

namespace {

// One part as the sink received it; data gathers the decoded pieces in the order they came.
struct SeenPart {
  std::string type, encoding, file_name, data;
  bool operator==(const SeenPart &) const = default;
};

// Lets GoogleTest print the parts when a comparison fails.
std::ostream &operator<<(std::ostream &out, const SeenPart &p) {
  return out << "{" << p.type << ", " << p.encoding << ", \"" << p.file_name << "\", \"" << p.data << "\"}";
}

// Takes every part, or only those of the types it is told to take.
class Recorder : public MimePartSink {
 public:
  std::vector<SeenPart> parts;
  // Types of all parts announced, the refused ones included, while parts holds only those taken.
  std::vector<std::string> offered;
  bool take_text = true;

  // A refused part adds no entry. part_data and end_part write to parts.back(), so they count on
  // the walker making no calls for a part that was refused here.
  bool begin_part(const MimePart &part) override {
    offered.push_back(part.type);
    if (!take_text && part.type.rfind("text/", 0) == 0) return false;
    parts.push_back({part.type, part.transfer_encoding, part.file_name, {}});
    return true;
  }
  void part_data(const char *data, size_t size) override { parts.back().data.append(data, size); }
  // The mark makes the call visible in comparisons: a missing, repeated or early end changes data.
  void end_part() override { parts.back().data += "|end"; }
};

// Returns the parts after feeding the message in pieces; a piece of 0 means one single call.
// finish() has to follow the last piece, since a part that no boundary closes ends only there.
std::vector<SeenPart> walk(const std::string &message, size_t piece = 0, int max_nesting = MimeWalker::kDefaultMaxNesting) {
  Recorder recorder;
  MimeWalker walker(recorder, max_nesting);
  if (piece == 0) piece = message.size() + 1;
  for (size_t at = 0; at < message.size(); at += piece)
    walker.feed(message.data() + at, std::min(piece, message.size() - at));
  walker.finish();
  return recorder.parts;
}

// Puts a carriage return before each line feed. The text must have plain LF breaks, or its
// carriage returns would be doubled.
std::string crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The outer boundary is named on a folded header line, the inner one without quotes. Preamble and
// epilogues lie outside the parts and must not show up in the result. The PDF part has two names,
// and the one in Content-Disposition has to win.
const std::string mixed_message =
    "From: a@x.de\n"
    "Content-Type: multipart/mixed;\n boundary=\"outer\"\n"
    "\n"
    "preamble is not a part\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Write to anna.be=\n"
    "rg@birchwood-joinery.de =3D soon\n"
    "second line\n"
    "--inner\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>hi</p>\n"
    "--inner--\n"
    "epilogue of inner\n"
    "--outer\n"
    "Content-Type: application/pdf; name=\"ignored.pdf\"\n"
    "Content-Disposition: attachment; filename=\"price list.pdf\"\n"
    "Content-Transfer-Encoding: BASE64\n"
    "\n"
    "JVBERi0xLjQK\n"
    "b3RoZXI=\n"
    "--outer--\n"
    "epilogue\n";

// The line break before a boundary line belongs to the boundary, so "second line" and the HTML end
// without one. The break inside the PDF data comes out of the base64 itself; the one between its
// two encoded lines is skipped.
const std::vector<SeenPart> mixed_parts = {
    {"text/plain", "quoted-printable", "", "Write to anna.berg@birchwood-joinery.de = soon\nsecond line|end"},
    {"text/html", "", "", "<p>hi</p>|end"},
    {"application/pdf", "base64", "price list.pdf", "%PDF-1.4\nother|end"},
};

}  // namespace

TEST(MimeWalker, NestedMultipartsDecodedAndBoundariesTakenOff) {
  EXPECT_EQ(walk(mixed_message), mixed_parts);
  // CR LF lines: the same parts, the line breaks inside a part kept as they were.
  std::vector<SeenPart> with_crlf = mixed_parts;
  // Only this part has a line break of its own inside its decoded text. The break in the PDF data
  // is decoded content, so it stays a single LF.
  with_crlf[0].data = "Write to anna.berg@birchwood-joinery.de = soon\r\nsecond line|end";
  EXPECT_EQ(walk(crlf(mixed_message)), with_crlf);
}

TEST(MimeWalker, SameResultWhateverPiecesTheBytesComeIn) {
  // Long lines too: a base64 body on one line, and a quoted-printable one whose escapes and
  // soft break fall on the edges of the walker's line pieces.
  std::string base64_line;
  std::string expected;
  // Four characters decode to three bytes, which makes one line of 12000 characters and 9000
  // decoded bytes.
  for (int i = 0; i < 3000; ++i) {
    base64_line += "QUJD";
    expected += "ABC";
  }
  std::string qp_line;
  std::string qp_expected;
  // Each round adds four characters that decode to two bytes, so the line has 8000 characters.
  for (int i = 0; i < 2000; ++i) {
    qp_line += "a=40";
    qp_expected += "a@";
  }
  // The soft break between the two copies of qp_line joins them, which is why qp_expected appears
  // twice in a row below with nothing in between.
  const std::string message = "Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                              "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n" +
                              base64_line + "\n--b\nContent-Type: application/xml\n"
                                            "Content-Transfer-Encoding: quoted-printable\n\n" +
                              qp_line + "=\n" + qp_line + "\n--b--\n";
  const std::vector<SeenPart> want = {{"application/octet-stream", "base64", "", expected + "|end"},
                                      {"application/xml", "quoted-printable", "", qp_expected + qp_expected + "|end"}};
  // Pieces of 1, 2 and 3 split the base64 groups, escapes and boundary lines; those around 4096
  // shift the cuts in the long lines. The result has to equal that of the single call made for 0.
  for (size_t piece : {0, 1, 2, 3, 7, 64, 4095, 4096, 4097}) {
    EXPECT_EQ(walk(message, piece), want) << piece;
    EXPECT_EQ(walk(mixed_message, piece), mixed_parts) << piece;
  }
}

TEST(MimeWalker, PartsAndDefaults) {
  // The parts expected are leaves: a multipart or an attached message that is entered is not
  // reported itself. In the digest case the part has no header, so it counts as a message, and its
  // own body "body" becomes the text part.
  struct Case {
    const char *what;
    std::string message;
    std::vector<SeenPart> parts;
  } cases[] = {
      {"a message without MIME headers is one text part", "From: a@x.de\n\nhello\n",
       {{"text/plain", "", "", "hello|end"}}},
      {"a single-part attachment", "Content-Type: application/zip\nContent-Transfer-Encoding: base64\n\nUEsDBA==\n",
       {{"application/zip", "base64", "", "PK\x03\x04|end"}}},
      {"an attached message is walked into", 
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\n"
       "From: c@x.de\nContent-Type: multipart/mixed; boundary=c\n\n--c\nContent-Type: application/pdf\n"
       "Content-Transfer-Encoding: base64\n\nJVBERg==\n--c--\n--b\nContent-Type: text/plain\n\nafter\n--b--\n",
       {{"application/pdf", "base64", "", "%PDF|end"}, {"text/plain", "", "", "after|end"}}},
      {"an attached message in base64 is one part",
       "Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\nRnJvbTogYUB4LmRl\n",
       {{"message/rfc822", "base64", "", "From: a@x.de|end"}}},
      {"digest parts are messages by default",
       "Content-Type: multipart/digest; boundary=d\n\n--d\n\nFrom: m@x.de\n\nbody\n--d--\n",
       {{"text/plain", "", "", "body|end"}}},
      {"a multipart without a boundary is a leaf", "Content-Type: multipart/mixed\n\n--x\nbody\n",
       {{"multipart/mixed", "", "", "--x\nbody|end"}}},
      {"an unclosed multipart ends with the message",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nlast part\n",
       {{"text/plain", "", "", "last part|end"}}},
      {"a boundary that begins like another, and one with trailing blanks",
       "Content-Type: multipart/mixed; boundary=b\n\n--b \t\nContent-Type: multipart/mixed; boundary=b2\n\n"
       "--b2\n\none\n--b2--\n--b\n\ntwo\n--bx\n--b--\n",
       {{"text/plain", "", "", "one|end"}, {"text/plain", "", "", "two\n--bx|end"}}},
      {"the first of a repeated field counts, names in any case",
       "CONTENT-type: application/pdf\nContent-Type: text/plain\ncontent-transfer-encoding: Base64\n\nJVBERg==\n",
       {{"application/pdf", "base64", "", "%PDF|end"}}},
      {"a header that never ends gives no part", "Content-Type: application/pdf\nX: y\n", {}},
  };
  // In the case of similar boundaries, "--b2" must not end a part of "b", and "--bx" is no
  // boundary at all and stays in the text as "two\n--bx". Blanks after "--b" do not matter.
  for (const Case &c : cases) EXPECT_EQ(walk(c.message), c.parts) << c.what;
}

TEST(MimeWalker, UnwantedPartsAreSkippedButStillCounted) {
  Recorder recorder;
  // Both text parts are refused, so the walker must pass over their data and still find the
  // boundaries that end them.
  recorder.take_text = false;
  MimeWalker walker(recorder);
  walker.feed(mixed_message.data(), mixed_message.size());
  walker.finish();
  EXPECT_EQ(recorder.offered, (std::vector<std::string>{"text/plain", "text/html", "application/pdf"}));
  ASSERT_EQ(recorder.parts.size(), 1u);
  // The part after the refused ones arrives complete, with nothing of theirs mixed in.
  EXPECT_EQ(recorder.parts[0], mixed_parts[2]);
}

TEST(MimeWalker, NestingIsBounded) {
  std::string message;
  // Each round opens one more multipart inside the last, with a boundary of its own, and none is
  // ever closed.
  for (int level = 0; level < 40; ++level)
    message += "Content-Type: multipart/mixed; boundary=l" + std::to_string(level) + "\n\n--l" +
               std::to_string(level) + "\n";
  message += "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n";
  const std::vector<SeenPart> deep = walk(message);
  // The multipart at the limit is handed over as a leaf with all deeper levels as its data, so one
  // part comes out and the PDF inside is not seen.
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep[0].type, "multipart/mixed");  // the 17th level is a leaf, not entered
  // With room for all 40 levels the innermost part is reached.
  EXPECT_EQ(walk(message, 0, 40)[0].type, "application/pdf");
}

TEST(MimeParameters, FileNameForms) {
  // Each value is a whole header value, and name is the parameter looked up in it. Expected names
  // are UTF-8, whatever character set the value was written in.
  struct Case {
    const char *value;
    const char *name;
    std::string expected;
  } cases[] = {
      {"attachment; filename=report.pdf", "filename", "report.pdf"},
      {"attachment; FILENAME = \"a \\\"quoted\\\" name.pdf\" ; size=3", "filename", "a \"quoted\" name.pdf"},
      {"attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf", "filename", "\xE2\x82\xAC rates.pdf"},
      {"attachment; filename*=iso-8859-1'de'Pr%FCfung.docx", "filename", "Pr\xC3\xBC" "fung.docx"},
      {"attachment; filename*0=\"long file \"; filename*1=\"name.pdf\"", "filename", "long file name.pdf"},
      {"attachment; filename*1*=%C3%A9.docx; filename*0*=utf-8''caf", "filename", "caf\xC3\xA9.docx"},
      {"attachment; filename*0=\"a\"; filename*2=\"c\"", "filename", "a"},  // a missing piece ends the name
      {"attachment; filename=\"=?UTF-8?B?w6RyZ2VyLnBkZg==?=\"", "filename", "\xC3\xA4rger.pdf"},
      {"attachment; filename=\"=?iso-8859-1?Q?gr=FC=DFe_aus?= =?utf-8?q?_Bonn.zip?=\"", "filename",
       "gr\xC3\xBC\xC3\x9F" "e aus Bonn.zip"},
      {"attachment; filename=\"=?koi8-r?B?8NLJ18XU?=.txt\"", "filename", "______.txt"},  // unknown set: ASCII kept
      {"attachment; filename=\"=?broken\"", "filename", "=?broken"},
      {"application/pdf; name=only-here.pdf", "name", "only-here.pdf"},
      {"application/pdf; filename=x.pdf", "name", ""},
      {"multipart/mixed; boundary=\"----=_Part_1\"", "boundary", "----=_Part_1"},
  };
  // Numbered pieces are joined by number, not by position: with *1* written before *0*, "caf"
  // still comes first, and the character set given in piece 0 holds for piece 1. The blank between
  // two encoded words is dropped; the one before "Bonn" comes from the underscore. Six bytes in
  // the unknown set become six underscores. A parameter that is absent gives an empty string, so
  // "filename" does not answer for "name".
  for (const Case &c : cases) EXPECT_EQ(mime_parameter(c.value, c.name), c.expected) << c.value;
}
