// bzip2 files read inside the program: the decompressed bytes into one file.
#include "convert/helper_tools.h"
#include "convert/unpack_budget.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using test_support::fixture;
using test_support::read_file;

namespace {

QString archive(const QString &name) { return fixture("archives/" + name); }

// Each test gets its own object of this class, so `scratch` starts empty and is deleted with its
// contents at the end. Outputs of one test cannot satisfy or upset another.
class ArchiveStream : public ::testing::Test {
 protected:
  QString out(const QString &name) const { return scratch.filePath(name); }
  QTemporaryDir scratch;
};

TEST_F(ArchiveStream, Bzip2GivesTheDecompressedBytes) {
  const QByteArray letter = "compressed: bz.person@example.com\n";
  ASSERT_TRUE(bunzip2_file(archive("letter.txt.bz2"), out("letter.txt")));
  EXPECT_EQ(read_file(out("letter.txt")), letter);
  // Streams written one after another decompress one after another, as with bzip2 -dc.
  ASSERT_TRUE(bunzip2_file(archive("two_streams.bz2"), out("twice")));
  EXPECT_EQ(read_file(out("twice")), letter + letter);
}

TEST_F(ArchiveStream, TruncatedBzip2KeepsWhatCameBeforeTheDamage) {
  ASSERT_TRUE(bunzip2_file(archive("truncated.bz2"), out("blocks")));
  const QByteArray source = read_file(archive("bzip2_blocks_source.txt"));
  const QByteArray blocks = read_file(out("blocks"));
  // Together the three checks pin down a true prefix: at least 100000 bytes survive, the source's
  // tail is missing, and nothing wrong follows the last good byte.
  EXPECT_GE(blocks.size(), 100000);
  EXPECT_LT(blocks.size(), source.size());
  EXPECT_TRUE(source.startsWith(blocks));
}

TEST_F(ArchiveStream, InputOfAnotherKindIsRefusedWithoutOutput) {
  const struct {
    // A function pointer carries no default arguments, so the loop passes `{}` for the bounds that
    // the direct calls leave out.
    bool (*convert)(const QString &, const QString &, const ExtractBounds &);
    const char *source;
  } cases[] = {
      {bunzip2_file, "letter.txt.gz"},   {bunzip2_file, "plain_text_named.gz"}, {bunzip2_file, "empty.gz"},
      {bunzip2_file, "no such file.bz2"},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(c.convert(archive(c.source), out("result"), {})) << c.source;
    // The cases share one output name, so a file left by any of them would also fail those after
    // it.
    EXPECT_FALSE(QFileInfo::exists(out("result"))) << c.source;
  }
  EXPECT_FALSE(bunzip2_file("", out("result")));
}

TEST_F(ArchiveStream, OutputStopsWhereTheBudgetEnds) {
  // The unbounded run on this same input yields at least 100000 bytes, enough to reach this limit.
  // The call still returns true, so a caller learns of the cut from `exhausted()`, not from the
  // result.
  UnpackBudget budget(100000);
  ExtractBounds bounds;
  bounds.budget = &budget;
  ASSERT_TRUE(bunzip2_file(archive("truncated.bz2"), out("blocks"), bounds));
  EXPECT_GT(QFileInfo(out("blocks")).size(), 0);
  EXPECT_LE(QFileInfo(out("blocks")).size(), 100000);
  EXPECT_TRUE(budget.exhausted());
}

}  // namespace
