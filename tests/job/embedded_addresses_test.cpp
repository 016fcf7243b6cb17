// The address set's callback and the filter that drops addresses embedded in longer ones.
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

#include "job/job_context.h"

namespace {

// The rule exactly as stated: sort longest first with an exchange sort, join with blanks,
// drop every entry whose first occurrence is not a whole token.
AddressSet reference_drop(AddressSet set) {
  // The set comes in by value, so the caller's set keeps its flags. The loops below run over this
  // separate list of keys, which leaves the set free to be changed meanwhile.
  QStringList keys;
  for (const AddressSet::Entry entry : set) keys << QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size()));
  for (qsizetype i = 0; i < keys.size(); ++i)
    for (qsizetype j = i + 1; j < keys.size(); ++j)
      if (keys[i].size() < keys[j].size()) std::swap(keys[i], keys[j]);
  // The blanks at both ends give the first and last key a neighbour on each side, so the look at
  // the characters around a match stays inside the string.
  const QString joined = QLatin1Char(' ') + keys.join(QLatin1Char(' ')) + QLatin1Char(' ');
  for (const QString &key : keys) {
    const qsizetype at = joined.indexOf(key);
    if (at >= 1 && (joined[at - 1] != QLatin1Char(' ') || joined[at + key.size()] != QLatin1Char(' ')))
      set.insert(key.toUtf8().toStdString(), false);
  }
  return set;
}

AddressSet set_of(std::initializer_list<const char *> keys) {
  AddressSet set;
  for (const char *k : keys) set.insert(k, true);
  return set;
}

// Only entries still flagged as kept, sorted so that the order of insertion plays no part.
// Expected lists must therefore be written in sorted order.
QStringList kept(const AddressSet &set) {
  QStringList out;
  for (const AddressSet::Entry entry : set)
    if (entry.keep) out << QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size()));
  out.sort();
  return out;
}

TEST(AddressSet, AddAddressCountsOnlyNewOrDroppedEntries) {
  AddressSet set;
  EXPECT_EQ(add_address("anna@harbourview.org", &set), 1);
  EXPECT_EQ(add_address("anna@harbourview.org", &set), 0);
  EXPECT_EQ(set.size(), 1);
  // Puts the entry in the state the filter leaves behind: still present, but not kept. Adding it
  // again counts as new and turns the flag back on.
  set.insert("anna@harbourview.org", false);
  EXPECT_EQ(add_address("anna@harbourview.org", &set), 1);
  EXPECT_TRUE(set.value("anna@harbourview.org"));
  EXPECT_EQ(add_address("bj\xc3\xb6rn@harbourview.org", &set), 1);
  // The bytes c3 b6 are the UTF-8 form of the letter, so the key built from the QString must match
  // them exactly.
  EXPECT_TRUE(set.contains(QStringLiteral("bj\u00f6rn@harbourview.org").toStdString()));
}

TEST(DropEmbeddedAddresses, KeepsLongerAndUnrelatedEntries) {
  const struct {
    const char *name;
    AddressSet set;
    QStringList expected;
  } cases[] = {
      {"end of a longer one", set_of({"rita.lange@harbourview.org", "lange@harbourview.org"}),
       {"rita.lange@harbourview.org"}},
      {"beginning of a longer one", set_of({"rita@harbourview.org.uk", "rita@harbourview.org"}),
       {"rita@harbourview.org.uk"}},
      {"middle of a longer one", set_of({"xrita@harbourview.orgy", "rita@harbourview.org"}), {"xrita@harbourview.orgy"}},
      {"unrelated entries", set_of({"anna@harbourview.org", "bruno@harbourview.org"}),
       {"anna@harbourview.org", "bruno@harbourview.org"}},
      {"chain of three", set_of({"a.b.c@x.org", "b.c@x.org", "c@x.org"}), {"a.b.c@x.org"}},
      {"same local part, other domain", set_of({"anna@harbourview.org", "anna@harbourview.net"}),
       {"anna@harbourview.net", "anna@harbourview.org"}},
      {"entries without one @ (literal rule)", set_of({"a@b@c.org", "b@c.org", "plain"}), {"a@b@c.org", "plain"}},
      {"empty set", AddressSet{}, {}},
  };
  for (const auto &c : cases) {
    // The filter changes flags in place, so it works on a copy and the untouched case still gives
    // the size to compare with.
    AddressSet set = c.set;
    drop_embedded_addresses(set);
    EXPECT_EQ(set.size(), c.set.size()) << c.name;  // entries are never removed
    EXPECT_EQ(kept(set), c.expected) << c.name;
  }
}

TEST(DropEmbeddedAddresses, AgreesWithTheLiteralRuleOnRandomSets) {
  // The fixed seed gives the same sets on every run, so a round that fails can be repeated.
  QRandomGenerator rng(12345);
  // A tiny alphabet makes pieces of one entry turn up inside others often.
  auto piece = [&](int max_len) {
    QString s;
    const int len = 1 + int(rng.bounded(max_len));
    // The upper bound is excluded, so the index runs from 0 to 3 and never reaches the literal's
    // closing zero.
    for (int i = 0; i < len; ++i) s += QLatin1Char("ab.c"[rng.bounded(4)]);
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    AddressSet set;
    const int n = 1 + int(rng.bounded(40));
    // Keys are 3 to 12 characters long. A repeated key just sets the same flag again, so a set may
    // end up with fewer than n entries.
    for (int i = 0; i < n; ++i) set.insert((piece(5) + QLatin1Char('@') + piece(6)).toStdString(), true);
    AddressSet fast = set;
    drop_embedded_addresses(fast);
    ASSERT_EQ(kept(fast), kept(reference_drop(set))) << "round " << round;
  }
}

}  // namespace
