// The iWork archive reader: strings of fixtures made by the fixture script and of a real
// Pages document, read in any pieces; damaged, cut-off and over-budget files keep what came
// before the fault.
#include "convert/iwa_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using test_support::fixture;
using test_support::read_file;

namespace {

struct Decoded {
  IwaOutcome outcome;
  std::string text;
};

// Reads bytes in pieces of at most piece bytes, with budget bytes to unpack.
Decoded decode(const std::string &bytes, size_t piece = 1 << 16, int64_t budget = int64_t{1} << 30) {
  Decoded result;
  size_t at = 0;
  IwaSource source{[&](char *buffer, size_t size) {
                     const size_t n = std::min({size, piece, bytes.size() - at});
                     std::copy_n(bytes.data() + at, n, buffer);
                     at += n;
                     return n;
                   },
                   [&](int64_t size) {
                     if (size > budget) return false;
                     budget -= size;
                     return true;
                   },
                   [&](std::string_view text) { result.text += text; }};
  result.outcome = iwa_to_text(source);
  return result;
}

TEST(IwaText, GivesEveryStringOnItsOwnLine) {
  const std::string iwa = read_file(fixture("iwa/text.iwa")).toStdString();
  const std::string expected = read_file(fixture("iwa/text.txt")).toStdString();
  ASSERT_FALSE(expected.empty());
  for (const size_t piece : {size_t{1}, size_t{5}, size_t{1} << 16}) {
    const Decoded decoded = decode(iwa, piece);
    EXPECT_EQ(decoded.outcome, IwaOutcome::complete) << piece;
    // The 100-byte string's length byte is a 'd': its line starts with the address itself.
    EXPECT_EQ(decoded.text, expected) << piece;
  }
}

TEST(IwaText, RealPagesDocumentGivesItsBody) {
  const Decoded decoded = decode(read_file(fixture("iwa/real_Document.iwa")).toStdString());
  EXPECT_EQ(decoded.outcome, IwaOutcome::complete);
  EXPECT_NE(decoded.text.find("\nSome plain text to parse.\n"), std::string::npos);
  EXPECT_NE(decoded.text.find("A second page...."), std::string::npos);
  EXPECT_EQ(decoded.text.find('@'), std::string::npos);
}

TEST(IwaText, FaultsKeepWhatCameBefore) {
  const Decoded damaged = decode(read_file(fixture("iwa/damaged.iwa")).toStdString());
  EXPECT_EQ(damaged.outcome, IwaOutcome::damaged);
  EXPECT_EQ(damaged.text, "First chunk survives\n");

  const std::string iwa = read_file(fixture("iwa/text.iwa")).toStdString();
  const std::string expected = read_file(fixture("iwa/text.txt")).toStdString();
  const Decoded over_budget = decode(iwa, 1 << 16, 6 * 37);  // six of its seven chunks
  EXPECT_EQ(over_budget.outcome, IwaOutcome::cut);
  EXPECT_EQ(expected.compare(0, over_budget.text.size(), over_budget.text), 0);
  EXPECT_FALSE(over_budget.text.empty());

  std::string wrong_type = iwa;
  wrong_type[0] = 1;  // a chunk type iWork does not write
  EXPECT_EQ(decode(wrong_type).outcome, IwaOutcome::damaged);

  // Cut off anywhere: never more than the strings before the cut.
  for (size_t length = 0; length < iwa.size(); ++length) {
    const Decoded cut = decode(iwa.substr(0, length));
    EXPECT_EQ(expected.compare(0, cut.text.size(), cut.text), 0) << length;
  }
}

}  // namespace
