// The job's address set: byte keys, keep flags, order of first insertion, growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/address_matcher.h"
#include "job/address_set.h"
#include "job/job_context.h"

namespace {

std::vector<std::pair<std::string, bool>> entries_of(const AddressSet &set) {
  std::vector<std::pair<std::string, bool>> out;
  for (const AddressSet::Entry entry : set) out.emplace_back(std::string(entry.key), entry.keep);
  return out;
}

TEST(AddressSet, KeysAreTheExactBytes) {
  AddressSet set;
  const std::string with_zero("a\0b@x.org", 9);
  const std::string keys[] = {"", "a", "anna@harbourview.org", "anna@harbourview.or", "Anna@harbourview.org",
                              "bj\xc3\xb6rn@x.org", "bj\xf6rn@x.org", with_zero, std::string(300, 'q')};
  for (const std::string &key : keys) EXPECT_TRUE(set.add(key)) << key;
  EXPECT_EQ(set.size(), std::size(keys));
  for (const std::string &key : keys) {
    EXPECT_TRUE(set.contains(key)) << key;
    EXPECT_FALSE(set.add(key)) << key;
  }
  EXPECT_FALSE(set.contains(std::string_view("a\0c@x.org", 9)));
  EXPECT_FALSE(set.contains(std::string(299, 'q')));
  const auto entries = entries_of(set);
  ASSERT_EQ(entries.size(), std::size(keys));
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].first, keys[i]);  // order of insertion
}

TEST(AddressSet, KeepFlags) {
  AddressSet set{{"kept@x.org", true}, {"dropped@x.org", false}};
  EXPECT_TRUE(set.value("kept@x.org"));
  EXPECT_FALSE(set.value("dropped@x.org"));
  EXPECT_FALSE(set.value("absent@x.org"));
  EXPECT_TRUE(set.contains("dropped@x.org"));
  EXPECT_FALSE(set.all_kept());
  EXPECT_FALSE(set.add("kept@x.org"));
  EXPECT_TRUE(set.add("dropped@x.org"));  // a dropped entry counts again, and is kept from then on
  EXPECT_TRUE(set.value("dropped@x.org"));
  EXPECT_TRUE(set.all_kept());
  set.insert("kept@x.org", false);
  set.insert("kept@x.org", false);
  EXPECT_FALSE(set.value("kept@x.org"));
  EXPECT_FALSE(set.all_kept());
  EXPECT_EQ(set.size(), 2u);
  const AddressSet copy = set;
  set.insert("kept@x.org", true);
  EXPECT_TRUE(set.all_kept());
  EXPECT_FALSE(copy.value("kept@x.org"));  // a copy owns its entries
  EXPECT_FALSE(copy.all_kept());
  EXPECT_TRUE(AddressSet().isEmpty());
  EXPECT_TRUE(AddressSet().all_kept());
  EXPECT_TRUE(AddressSet().begin() == AddressSet().end());
}

// Random adds, inserts and look-ups against a plain map, through many rounds of growth, with and
// without room reserved up front; keys share long beginnings and endings, as addresses do, and some
// are up to 100 bytes long.
TEST(AddressSet, AgreesWithAPlainMapThroughGrowth) {
  for (const size_t reserved : {size_t(0), size_t(200000)}) {
    std::mt19937_64 rng(reserved + 7);
    AddressSet set;
    set.reserve(reserved);
    std::unordered_map<std::string, bool> model;
    std::vector<std::string> order;
    for (int step = 0; step < 120000; ++step) {
      // Mostly short keys; a third of the tails make keys of 40 to 100 bytes.
      const size_t tail = rng() % 3 == 0 ? 10 + rng() % 60 : rng() % 3;
      const std::string key = "contact." + std::to_string(rng() % 60000) + "@harbourview.org" + std::string(tail, 'x');
      const auto op = rng() % 4;
      const auto found = model.find(key);
      if (found == model.end()) order.push_back(key);
      if (op == 0) {
        const bool keep = rng() % 2;
        set.insert(key, keep);
        model[key] = keep;
      } else if (op == 3) {
        ASSERT_EQ(set.value(key), found != model.end() && found->second) << key;
        if (found == model.end()) order.pop_back();
      } else {
        const bool expected = found == model.end() || !found->second;
        ASSERT_EQ(set.add(key), expected) << key;
        model[key] = true;
      }
    }
    ASSERT_EQ(set.size(), model.size());
    EXPECT_EQ(set.all_kept(), std::all_of(model.begin(), model.end(), [](const auto &entry) { return entry.second; }));
    const auto entries = entries_of(set);
    ASSERT_EQ(entries.size(), order.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(entries[i].first, order[i]);
      ASSERT_EQ(entries[i].second, model[order[i]]) << order[i];
    }
    // Megabytes of table and records: copied into and handed between blocks of large pages.
    AddressSet copy;
    copy = set;
    AddressSet moved(std::move(set));
    EXPECT_TRUE(entries_of(copy) == entries);
    EXPECT_TRUE(entries_of(moved) == entries);
    EXPECT_EQ(copy.add(order.front() + "-new"), true);
    EXPECT_EQ(copy.size(), moved.size() + 1);
  }
}

// add_address comes with a fast lane: the engine hashes each address once, loads the set's
// memory in batches and skips addresses the set already holds with their keep flag set. Whatever
// the set held before, the result must be what the plain callback makes of it.
int add_address_plainly(const char *address, void *context) { return add_address(address, context); }

TEST(AddressSet, FilledThroughTheEngineAsThePlainCallbackFillsIt) {
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Repeats, runs longer than one batch, addresses the filter drops, split by one separator.
    const char *local = random() % 9 == 0 ? "noreply" : random() % 9 == 0 ? "bounce" : "mailbox";
    text += local + std::to_string(random() % 500) + "@harbour" + std::to_string(random() % 7) + ".org";
    text += (random() % 3 == 0) ? " " : " and more words, ";
    if (i == 1500) text += "mailbox9@harbour2.org mailbox7@harbour3.org bounce12@harbour1.org ";
  }
  const AddressSet before_cases[] = {
      {},
      // Held and kept (one of them dropped by the filter), held but not kept, and unrelated.
      {{"mailbox7@harbour3.org", true}, {"bounce12@harbour1.org", true}, {"mailbox9@harbour2.org", false},
       {"bounce3@harbour4.org", false}, {"someone@elsewhere.net", false}},
  };
  for (const AddressSet &before : before_cases) {
    AddressSet fast = before, plain = before;
    fast.reserve(200000);
    const auto size = static_cast<int64_t>(text.size());
    const int through_fast_lane = extract_emails_from_text(text.data(), size, add_address, &fast);
    const int through_plain = extract_emails_from_text(text.data(), size, add_address_plainly, &plain);
    ASSERT_GT(plain.size(), 100u);
    EXPECT_EQ(through_fast_lane, through_plain);
    EXPECT_EQ(entries_of(fast), entries_of(plain));
    // Dropped addresses never enter, except those the set held before.
    EXPECT_EQ(fast.contains("bounce12@harbour1.org"), before.contains("bounce12@harbour1.org"));
  }
}

}  // namespace
