// gzip decompression through zlib: the destination and the result, and nothing on standard error.
#include "convert/builtin_converters.h"
#include "convert/unpack_budget.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using test_support::fixture;
using test_support::read_file;

namespace {

// The test framework builds a new fixture object for each test, so outputs named alike in
// different tests, such as "zeros", never meet. The folder is removed with the object.
class Gunzip : public ::testing::Test {
 protected:
  QTemporaryDir scratch;
};

TEST_F(Gunzip, WritesTheDataAndSaysNothingOnStandardError) {
  const QByteArray letter = "compressed: bz.person@example.com\n";
  const struct {
    const char *source;
    QByteArray expected;
  } cases[] = {
      {"letter.txt.gz", letter},
      {"plain_text_named.gz", letter},  // not gzip data: copied as it is
      {"empty.gz", ""},
  };
  for (const auto &c : cases) {
    // The UTF-8 bytes are kept in named arrays because gunzip_file takes bare pointers, which must
    // stay valid during the call.
    const QByteArray source = fixture(QString("archives/") + c.source).toUtf8();
    // The accent and the space check that the destination is taken as a UTF-8 path and used
    // unchanged.
    const QByteArray destination = scratch.filePath(QString("caf\u00e9 ") + c.source + ".out").toUtf8();
    testing::internal::CaptureStderr();
    EXPECT_EQ(gunzip_file(source.constData(), destination.constData()), 1) << c.source;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(QString::fromUtf8(destination)), c.expected) << c.source;
    // Its log lines go to the diagnostic log: standard error carries the command-line tool's status lines.
    EXPECT_EQ(log, "") << c.source;
  }
}

// Truncated input still returns 1, so that result alone does not mean the data was complete.
TEST_F(Gunzip, DamageKeepsWhatCameBefore) {
  const QByteArray destination = scratch.filePath("zeros").toUtf8();
  testing::internal::CaptureStderr();
  EXPECT_EQ(gunzip_file(fixture("archives/truncated.gz").toUtf8().constData(), destination.constData()), 1);
  testing::internal::GetCapturedStderr();
  const QByteArray zeros = read_file(QString::fromUtf8(destination));
  EXPECT_GT(zeros.size(), 0);
  EXPECT_LT(zeros.size(), 1000000);
  // The expected array takes its length from the output, so this checks the content without fixing
  // where decoding stops.
  EXPECT_EQ(zeros, QByteArray(zeros.size(), '\0'));
}

TEST_F(Gunzip, FilesThatCannotBeOpenedGiveZero) {
  const QByteArray good = fixture("archives/letter.txt.gz").toUtf8();
  const QByteArray missing = scratch.filePath("no such file.gz").toUtf8();
  const QByteArray destination = scratch.filePath("out").toUtf8();
  const QByteArray unwritable = scratch.filePath("no such folder/out").toUtf8();
  // Null arguments must give 0 without a word. The calls after them, with paths that cannot be
  // opened, are captured separately because those may write a message, as long as it does not
  // claim success.
  testing::internal::CaptureStderr();
  EXPECT_EQ(gunzip_file(nullptr, destination.constData()), 0);
  EXPECT_EQ(gunzip_file(good.constData(), nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(gunzip_file(missing.constData(), destination.constData()), 0);
  EXPECT_EQ(gunzip_file(good.constData(), unwritable.constData()), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("successfully"), std::string::npos);
  // The missing source was given this destination, so a failed open must not leave an empty output
  // file behind.
  EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(destination)));
}

TEST_F(Gunzip, OutputStopsWhereTheBudgetEnds) {
  // The bounds hold only a pointer to the budget, so the budget must outlive the call. It can be
  // asked afterwards whether it ran out.
  UnpackBudget budget(100000);
  ExtractBounds bounds;
  bounds.budget = &budget;
  const QByteArray destination = scratch.filePath("zeros").toUtf8();
  testing::internal::CaptureStderr();
  EXPECT_EQ(gunzip_file(fixture("archives/truncated.gz").toUtf8().constData(), destination.constData(), bounds), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(QFileInfo(QString::fromUtf8(destination)).size(), 0);
  EXPECT_LE(QFileInfo(QString::fromUtf8(destination)).size(), 100000);
  // The source is itself truncated, so a small output could also come from the damage. An
  // exhausted budget shows that the limit was reached, and the result is still 1.
  EXPECT_TRUE(budget.exhausted());
}

}  // namespace
