// Outlook message files: small streams tested as whole addresses, the Unicode body, damaged files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/file_entry.h"
#include "engine/file_entry_test_support.h"
#include "support/test_support.h"

using test_support::fixture;

namespace {

CollectedAddresses scan_msg(const QString &name, int *count = nullptr) {
  CollectedAddresses found;
  const int n = extract_emails_from_msg(fixture(name).toUtf8().constData(), collect_address, &found);
  if (count) *count = n;
  return found;
}

const std::set<std::string> kNestedAddresses = {"karen.moe@harbour-bakery.com", "olga.dahl@harbour-bakery.com",
                                                "lars.vik@harbour-bakery.com", "maja.fors@harbour-bakery.com"};

}  // namespace

TEST(MsgReader, StreamsOf11To511BytesEndingInNulAreAddressesFromTheirSixthByte) {
  int count = 0;
  const CollectedAddresses found = scan_msg("msg_stream_sizes.msg", &count);
  // 511 bytes: tested. Capitals: lower-cased. 512 bytes, last byte not NUL, more than 40
  // characters: not counted. 10 and 11 bytes hold at most 5 characters after the skipped five.
  EXPECT_EQ(found.unique(),
            (std::set<std::string>{"anna.berg@birchwood-joinery.de", "ivar.strand@birchwood-joinery.de"}));
  EXPECT_EQ(count, 2);
}

TEST(MsgReader, NestedStoragesAndTheRootBody) {
  int count = 0;
  const CollectedAddresses found = scan_msg("msg_nested_storages.msg", &count);
  // The body of an embedded message is not the message's body.
  EXPECT_EQ(found.unique(), kNestedAddresses);
  EXPECT_EQ(count, 4);
}

TEST(MsgReader, BodyStreamNameIsFoundWithoutRegardToCase) {
  EXPECT_EQ(scan_msg("msg_body_name_in_capitals.msg").unique(),
            std::set<std::string>{"tove.alm@harbour-bakery.com"});
}

TEST(MsgReader, BodyOf10MiBOrMoreIsNotSearched) {
  EXPECT_EQ(scan_msg("msg_body_10MiB_minus_1.msg").unique(), std::set<std::string>{"pia.lund@harbour-bakery.com"});
  EXPECT_TRUE(scan_msg("msg_body_10MiB.msg").all.empty());
}

TEST(MsgReader, DeeplyNestedStoragesAreReadUpToTheDepthBound) {
  EXPECT_EQ(scan_msg("msg_nested_1000_deep.msg").unique(), std::set<std::string>{"deep.one@harbour-bakery.com"});
  int count = -1;
  EXPECT_TRUE(scan_msg("msg_nested_2100_deep.msg", &count).all.empty());
  EXPECT_EQ(count, 0);
}

TEST(MsgReader, NotACompoundDocumentGivesZeroWithoutFallingBack) {
  for (const char *name : {"msg_not_compound_text.msg", "msg_random_bytes.msg"}) {
    int count = -1;
    EXPECT_TRUE(scan_msg(name, &count).all.empty()) << name;
    EXPECT_EQ(count, 0) << name;
    CollectedAddresses through_entry;
    EXPECT_EQ(extract_emails_from_file(fixture(name).toUtf8().constData(), collect_address, &through_entry, nullptr,
                                       nullptr),
              0)
        << name;
  }
  EXPECT_EQ(extract_emails_from_msg("/nonexistent-corvane/m.msg", collect_address, nullptr), 0);
}

// Each damaged file ends quietly with part of what the intact file holds, or nothing.
TEST(MsgReader, DamagedDocumentsGiveWhatCanBeReadQuietly) {
  const std::set<std::string> sizes = {"anna.berg@birchwood-joinery.de", "ivar.strand@birchwood-joinery.de"};
  const std::set<std::string> looped_body = {"rune.berg@harbour-bakery.com"};
  struct Case {
    const char *name;
    std::set<std::string> at_most;
  } cases[] = {
      {"msg_truncated_half.msg", kNestedAddresses},
      {"msg_header_only.msg", {}},
      {"msg_random_bytes_with_signature.msg", {}},
      {"msg_body_chain_loops.msg", looped_body},
      {"msg_mini_stream_chain_loops.msg", sizes},
      {"msg_directory_chain_loops.msg", kNestedAddresses},
      {"msg_body_size_lies.msg", looped_body},
      {"msg_address_stream_size_lies.msg", {"karen.moe@harbour-bakery.com", "maja.fors@harbour-bakery.com"}},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    const CollectedAddresses found = scan_msg(c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    for (const std::string &address : found.unique()) EXPECT_TRUE(c.at_most.count(address)) << c.name << ": " << address;
  }
  // A chain that loops still yields the sectors before the loop.
  EXPECT_EQ(scan_msg("msg_body_chain_loops.msg").unique(), looped_body);
}
