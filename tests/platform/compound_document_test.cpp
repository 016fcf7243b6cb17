// The compound-document layer: signature test, elements with kind and size, names without case, reads.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <set>
#include <vector>

#include "platform/compound_document.h"
#include "support/test_support.h"

using test_support::fixture;

namespace {

std::string path_of(const char *name) { return fixture(QString::fromLatin1(name)).toStdString(); }

std::unique_ptr<compound::Storage> open_fixture(const char *name) {
  return compound::Storage::open_root(path_of(name).c_str());
}

// Visits every element below the storage and reads every stream whole; returns the bytes read.
uint64_t read_everything(const compound::Storage &storage) {
  uint64_t total = 0;
  for (const compound::Element &e : storage.elements()) {
    if (e.kind == compound::ElementKind::storage) {
      if (auto sub = storage.open_storage(e.name.c_str())) total += read_everything(*sub);
    } else if (auto stream = storage.open_stream(e.name.c_str())) {
      std::vector<char> buffer(4096);
      uint64_t stream_total = 0;
      size_t got;
      while ((got = stream->read(buffer.data(), buffer.size())) > 0) stream_total += got;
      EXPECT_LE(stream_total, stream->size()) << e.name;
      total += stream_total;
    }
  }
  return total;
}

// Every element's name and every stream's bytes below the storage, in order.
std::string everything_in(const compound::Storage &storage) {
  std::string all;
  for (const compound::Element &e : storage.elements()) {
    all += e.name + '\n';
    if (e.kind == compound::ElementKind::storage) {
      if (auto sub = storage.open_storage(e)) all += everything_in(*sub);
    } else if (auto stream = storage.open_stream(e)) {
      char buffer[4096];
      for (size_t got; (got = stream->read(buffer, sizeof buffer)) > 0;) all.append(buffer, got);
    }
  }
  return all;
}

}  // namespace

TEST(CompoundDocument, TellsCompoundDocumentsBySignature) {
  QTemporaryDir dir;
  const QString empty = dir.filePath("empty.msg");
  ASSERT_TRUE(test_support::write_file(empty, QByteArray()));
  EXPECT_TRUE(compound::is_compound_document(path_of("msg_nested_storages.msg").c_str()));
  EXPECT_FALSE(compound::is_compound_document(path_of("msg_not_compound_text.msg").c_str()));
  EXPECT_FALSE(compound::is_compound_document(empty.toUtf8().constData()));
  EXPECT_FALSE(compound::is_compound_document("/nonexistent-corvane/x.msg"));
  EXPECT_FALSE(compound::is_compound_document(nullptr));
  EXPECT_EQ(compound::Storage::open_root(path_of("msg_not_compound_text.msg").c_str()), nullptr);
}

TEST(CompoundDocument, ListsElementsWithKindAndSize) {
  auto root = open_fixture("msg_nested_storages.msg");
  ASSERT_NE(root, nullptr);
  std::map<std::string, std::pair<compound::ElementKind, uint64_t>> seen;
  for (const compound::Element &e : root->elements()) seen[e.name] = {e.kind, e.size};
  using K = compound::ElementKind;
  const std::map<std::string, std::pair<K, uint64_t>> expected = {
      {"__substg1.0_1000001F", {K::stream, 130}},
      {"__recip_version1.0_#00000000", {K::storage, 0}},
      {"__recip_version1.0_#00000001", {K::storage, 0}},
      {"__attach_version1.0_#00000000", {K::storage, 0}},
      {"__nameid_version1.0", {K::storage, 0}},
  };
  EXPECT_EQ(seen, expected);
}

TEST(CompoundDocument, OpensByNameWithoutRegardToCaseAndOnlyOfTheRightKind) {
  auto root = open_fixture("msg_nested_storages.msg");
  ASSERT_NE(root, nullptr);
  auto recipient = root->open_storage("__RECIP_VERSION1.0_#00000000");
  ASSERT_NE(recipient, nullptr);
  auto address = recipient->open_stream("__SubStg1.0_39fe001e");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->size(), 40u);
  char bytes[64] = {};
  EXPECT_EQ(address->read(bytes, sizeof bytes), 40u);
  EXPECT_EQ(std::string(bytes, 33), std::string("ABCDEkaren.moe@harbour-bakery.com"));
  EXPECT_EQ(address->read(bytes, sizeof bytes), 0u);

  EXPECT_EQ(root->open_stream("__recip_version1.0_#00000000"), nullptr);
  EXPECT_EQ(root->open_storage("__substg1.0_1000001F"), nullptr);
  EXPECT_EQ(root->open_stream("missing"), nullptr);
  EXPECT_EQ(root->open_stream(nullptr), nullptr);
}

TEST(CompoundDocument, DamagedDocumentsAreRefusedOrReadInPartQuietly) {
  struct Case {
    const char *name;
    bool opens;
  } cases[] = {
      // The first half still holds the header, the tables and most of the directory.
      {"msg_truncated_half.msg", true},
      {"msg_header_only.msg", false},
      {"msg_random_bytes_with_signature.msg", false},
      {"msg_body_chain_loops.msg", true},
      {"msg_mini_stream_chain_loops.msg", true},
      {"msg_directory_chain_loops.msg", true},
      {"msg_body_size_lies.msg", true},
      {"msg_address_stream_size_lies.msg", true},
      // The directory is walked without recursion: any depth is read.
      {"msg_nested_2100_deep.msg", true},
      {"msg_directory_links_loop.msg", true},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    auto root = open_fixture(c.name);
    if (root) read_everything(*root);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(root != nullptr, c.opens) << c.name;
  }
  // A chain that loops back gives the sectors before the loop, not the stated size.
  auto looped = open_fixture("msg_body_chain_loops.msg");
  ASSERT_NE(looped, nullptr);
  auto body = looped->open_stream("__substg1.0_1000001F");
  ASSERT_NE(body, nullptr);
  std::vector<char> buffer(body->size());
  const size_t got = body->read(buffer.data(), buffer.size());
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, body->size());
}

// A small document is read into memory at once, a large one sector by sector from the file:
// the same document padded past that size (bytes after its last sector belong to nothing)
// gives the same elements and the same bytes, damaged or whole.
TEST(CompoundDocument, LargeDocumentsReadTheSameFromTheFile) {
  QTemporaryDir dir;
  for (const char *name : {"msg_nested_storages.msg", "msg_body_chain_loops.msg", "msg_body_size_lies.msg"}) {
    QByteArray bytes = test_support::read_file(fixture(QString::fromLatin1(name)));
    ASSERT_FALSE(bytes.isEmpty()) << name;
    bytes.append(QByteArray(9 << 20, '\0'));
    const QString padded = dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(test_support::write_file(padded, bytes));
    auto small = open_fixture(name);
    auto large = compound::Storage::open_root(padded.toUtf8().constData());
    ASSERT_NE(small, nullptr) << name;
    ASSERT_NE(large, nullptr) << name;
    EXPECT_EQ(everything_in(*small), everything_in(*large)) << name;
  }
}

// Outlook writes each storage's children as a balanced tree, other writers as one long chain of
// siblings; both list every element once, and a link back into the tree is followed only once.
TEST(CompoundDocument, EveryTreeShapeListsEachElementOnce) {
  for (const char *name : {"msg_wide_storage_chain.msg", "msg_wide_storage_balanced.msg"}) {
    auto root = open_fixture(name);
    ASSERT_NE(root, nullptr) << name;
    const std::vector<compound::Element> all = root->elements();
    EXPECT_EQ(all.size(), 3000u) << name;
    EXPECT_EQ(root->element_count(), 3000u) << name;
    std::set<std::string> names;
    for (const compound::Element &e : all) names.insert(e.name);
    EXPECT_EQ(names.size(), 3000u) << name;
    EXPECT_EQ(root->elements(10).size(), 10u) << name;
    EXPECT_EQ(read_everything(*root), 3000u * 40) << name;
    // Opened through the listing or by name, the same stream.
    auto by_listing = root->open_stream(all[1234]);
    auto by_name = root->open_stream(all[1234].name.c_str());
    ASSERT_NE(by_listing, nullptr);
    ASSERT_NE(by_name, nullptr);
    char a[40], b[40];
    EXPECT_EQ(by_listing->read(a, sizeof a), 40u);
    EXPECT_EQ(by_name->read(b, sizeof b), 40u);
    EXPECT_EQ(std::string(a, 40), std::string(b, 40));
    EXPECT_EQ(root->open_storage(all[1234]), nullptr);
  }
  auto looped = open_fixture("msg_directory_links_loop.msg");
  ASSERT_NE(looped, nullptr);
  std::set<uint32_t> entries;
  size_t listed = 0;
  std::vector<std::unique_ptr<compound::Storage>> pending;
  pending.push_back(std::move(looped));
  while (!pending.empty()) {
    std::unique_ptr<compound::Storage> storage = std::move(pending.back());
    pending.pop_back();
    for (const compound::Element &e : storage->elements()) {
      ++listed;
      entries.insert(e.entry);
      if (auto sub = storage->open_storage(e)) pending.push_back(std::move(sub));
    }
  }
  EXPECT_EQ(listed, entries.size());
  EXPECT_GT(listed, 0u);
}
