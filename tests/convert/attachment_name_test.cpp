// The private file name an attachment is saved under: one plain name, its extension kept.
#include "convert/attachment_name.h"

#include <gtest/gtest.h>

TEST(AttachmentName, StaysOneNameAndKeepsItsKind) {
  const QString long_stem(200, QLatin1Char('x'));
  const struct {
    QString given;
    QString saved;
  } cases[] = {
      {"offer.pdf", "offer.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\report.docx", "report.docx"},
      {"..", "attachment"},
      {"", "attachment"},
      {".hidden.zip", "hidden.zip"},
      {"name. . ", "name"},
      {"a<b>c:d\"e|f?g*h\ti.txt", "a_b_c_d_e_f_g_h_i.txt"},
      {long_stem + ".xlsx", QString(115, QLatin1Char('x')) + ".xlsx"},
      {QString::fromUtf8("r\xC3\xA9sum\xC3\xA9.eml"), QString::fromUtf8("r\xC3\xA9sum\xC3\xA9.eml")},
  };
  for (const auto &c : cases) EXPECT_EQ(safe_attachment_name(c.given), c.saved) << c.given.toStdString();

  // A character outside the basic plane is never cut in half.
  QString emoji_stem;
  while (emoji_stem.size() < 130) emoji_stem += QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString cut = safe_attachment_name(QLatin1Char('a') + emoji_stem + ".pdf");
  EXPECT_LE(cut.size(), 120);
  EXPECT_TRUE(cut.endsWith(".pdf"));
  EXPECT_FALSE(cut.chopped(4).back().isHighSurrogate());
}
