// PDF to text: every page in content order as UTF-8, or no text file at all.
#include "convert/builtin_converters.h"
#include "convert/pdf_page_reader.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

using test_support::fixture;
using test_support::read_file;
using test_support::write_file;

namespace {

class PdfToText : public ::testing::Test {
 protected:
  QTemporaryDir scratch;
};

TEST_F(PdfToText, EveryPageInOrder) {
  // A source path with blanks and accents works as well.
  const QString source = scratch.filePath("r\u00e9sum\u00e9 two pages.pdf");
  ASSERT_TRUE(QFile::copy(fixture("archives/two_pages.pdf"), source));
  const QString text = scratch.filePath("r\u00e9sum\u00e9 two pages.txt");
  ASSERT_TRUE(pdf_to_text(source, text));
  EXPECT_EQ(read_file(text).toStdString(),
            "Page one: first.person@example.com\nsecond line of page one\n\f"
            "Page two: second.person@example.org\n\f");
}

TEST_F(PdfToText, UnreadableOrProtectedPdfLeavesNoTextAndNoNoise) {
  for (const char *name : {"locked_by_user_password.pdf", "copying_not_allowed.pdf", "damaged.pdf",
                           "tree.zip", "no such file.pdf"}) {
    const QString text = scratch.filePath("out.txt");
    write_file(text, "text of an earlier file with the same name");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(pdf_to_text(fixture(QString("archives/") + name), text)) << name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    EXPECT_FALSE(QFileInfo::exists(text)) << name;
  }
  EXPECT_FALSE(pdf_to_text("", scratch.filePath("out.txt")));
}

TEST_F(PdfToText, TimeBoundCutsAndSaysSo) {
  // 600 pages of some 80 ms each (0.7 s with AddressSanitizer): far from done when the
  // bound passes, which leaves time for a page or more even in a sanitizer build on a busy machine.
  const QString text = scratch.filePath("slow.txt");
  const TextConversion cut = pdf_text(fixture("stop/slow_pages.pdf"), text, nullptr, 5000);
  EXPECT_TRUE(cut.ran);
  EXPECT_TRUE(cut.cut_reason.startsWith("time limit of 5 s reached after ")) << cut.cut_reason.toStdString();
  EXPECT_TRUE(cut.cut_reason.endsWith(" of 600 pages")) << cut.cut_reason.toStdString();
  // The pages read before it are kept.
  const qsizetype pages = read_file(text).count("Slow page of pdf.pages@harbourview.org");
  EXPECT_GE(pages, 1);
  EXPECT_LT(pages, 600);
  EXPECT_TRUE(cut.cut_reason.contains(QString(" after %1 of ").arg(pages))) << cut.cut_reason.toStdString();

  // The next document is read whole at once, while the cut page is still being read.
  const QString next = scratch.filePath("next.txt");
  ASSERT_TRUE(pdf_to_text(fixture("archives/two_pages.pdf"), next));
  EXPECT_EQ(read_file(next).count('\f'), 2);
  EXPECT_TRUE(read_file(next).contains("second.person@example.org"));

  // A stop request ends it before the next page, without a reason to give.
  const std::atomic<int> stop{1};
  const TextConversion stopped = pdf_text(fixture("stop/slow_pages.pdf"), text, &stop);
  EXPECT_TRUE(stopped.ran);
  EXPECT_EQ(stopped.cut_reason, "");
  EXPECT_EQ(read_file(text), "");

  // The page the bound cut ends on its own; nothing of it may outlive the test.
  for (int waited = 0; pdf_pages_still_read() > 0 && waited < 1200; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pdf_pages_still_read(), 0);
}

}  // namespace
