// The RTF reader: the text a person reads from documents made by the fixture script (code
// pages, \u escapes, fields, pictures, deep nesting), the same text whatever pieces it is
// fed in, and hostile syntax that must neither lose the text after it nor grow without bound.
#include "convert/rtf_text.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

using test_support::fixture;
using test_support::read_file;

namespace {

std::string fed_in_pieces(const std::string &rtf, size_t piece) {
  RtfTextDecoder decoder;
  std::string text;
  for (size_t at = 0; at < rtf.size(); at += piece) decoder.feed(std::string_view(rtf).substr(at, piece), text);
  decoder.finish(text);
  return text;
}

TEST(RtfText, FixturesGiveTheirTextWhateverPiecesTheyAreFedIn) {
  const QDir folder(fixture("rtf"));
  const QStringList documents = folder.entryList({"*.rtf"}, QDir::Files, QDir::Name);
  ASSERT_GE(documents.size(), 10);
  for (const QString &name : documents) {
    const std::string rtf = read_file(folder.filePath(name)).toStdString();
    const std::string expected = read_file(folder.filePath(QFileInfo(name).completeBaseName() + ".txt")).toStdString();
    ASSERT_FALSE(expected.empty()) << name.toStdString();
    EXPECT_EQ(rtf_to_text(rtf), expected) << name.toStdString();
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{4096}})
      EXPECT_EQ(fed_in_pieces(rtf, piece), expected) << name.toStdString() << " in pieces of " << piece;
  }
}

TEST(RtfText, DeepNestingIsCutAndSaidSo) {
  RtfTextDecoder deep;
  std::string text;
  deep.feed(read_file(fixture("rtf/deep_nesting.rtf")).toStdString(), text);
  deep.finish(text);
  EXPECT_TRUE(deep.nesting_cut());

  RtfTextDecoder shallow;
  shallow.feed(read_file(fixture("rtf/code_pages.rtf")).toStdString(), text);
  EXPECT_FALSE(shallow.nesting_cut());
}

TEST(RtfText, HostileSyntaxKeepsTheTextAroundIt) {
  const std::string long_word(1000, 'x');
  const std::string many_fallbacks(20, 'q');
  const struct {
    std::string rtf;
    std::string text;
  } cases[] = {
      {"{\\rtf1 a\\" + long_word + " b\\par}", "ab\n"},               // a word past 32 letters
      {"{\\rtf1 \\fs99999999999999999999999 c\\f-99999999999 d}", "cd"},  // numbers past 10 digits
      {"{\\rtf1{\\uc99999\\u65 " + many_fallbacks + "}end}", "Aqqqqend"},  // \uc held to 16
      {"{\\rtf1 a{\\pict\\bin999999 {{}}x@y.example}", "a"},      // \bin past the end
      {"}}}text{\\rtf1 more\\par}", "textmore\n"},                 // closing braces first
      {"{\\rtf1 a}b", "ab"},                                      // text after the end
      {"{\\rtf1 a\\par", "a\n"},                                 // cut off after a word
      {"{\\rtf1 a\\'", "a"},                                      // cut off in \'
      {"{\\rtf1 a\\'4g\\'e", "ag"},                                   // \'h with one digit
      {"{\\rtf1 a{\\*", "a"},                                     // cut off after \*
      {"{\\rtf1 a{\\*{b}c}d}", "ad"},                             // \* with a group first
      {"{\\rtf1{\\uc0 \\u-10179 x\\u-8704 y}}", "\xEF\xBF\xBDx\xEF\xBF\xBDy"},  // lone surrogates
      {"{\\rtf1{\\uc0 \\u0 \\u-70000 \\u1114112 z}}", "z"},      // values that are no character
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"mailto:z@example.com\"", "mailto:z@example.com "},
      {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.example\" {\\*\\fldinst HYPERLINK \"c@d.example\"}}}}",
       "mailto:a@b.example "},  // an instruction inside another's
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK" + std::string(5000, ' ') + "\"mailto:y@example.com\"}}}", ""},
      {std::string("{\\rtf1 nul\0byte\x01\\'00", 19) + "}", "nulbyte"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(rtf_to_text(c.rtf), c.text) << c.rtf.substr(0, 80);
    EXPECT_EQ(fed_in_pieces(c.rtf, 1), c.text) << c.rtf.substr(0, 80);
  }
}

TEST(RtfText, LooksLikeRtf) {
  const struct {
    std::string head;
    bool rtf;
  } cases[] = {
      {"{\\rtf1\\ansi", true},
      {"\xEF\xBB\xBF \r\n{\\rtf", true},
      {"{\\rt", false},
      {"\xD0\xCF\x11\xE0{\\rtf1", false},  // a Word binary
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(looks_like_rtf(reinterpret_cast<const unsigned char *>(c.head.data()), c.head.size()), c.rtf)
        << c.head;
}

}  // namespace
