// The fast filter (tries, two-byte buckets, verdict cache) against the rules written out literally:
// the same rule number for every generated candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address_filter.h"
#include "engine/filter_tables.h"
#include "engine/verdict_cache.h"
#include "reference_filter.h"

namespace {

using namespace filter_tables;

// Every table entry, the pieces the rules look for, and bytes of every kind an address may hold.
std::vector<std::string> fragment_pool() {
  std::vector<std::string> pool;
  for (const char *const *list : {tld_table, excluded_domains, excluded_prefixes, excluded_substrings,
                                  local_part_words, free_mail_list_a, free_mail_list_b, one_letter_domains})
    for (; *list; ++list) pool.emplace_back(*list);
  for (const char *piece : {"no", "reply", "spam", "static", "ip", "part", "mail", "mail7", "outlook_", "@outlook.com", "@",
                            ".", "..", "-", "_", "'", "&", "+", "0", "12", "345", "abcdef", "x", "q", "\x80", "\xe9"})
    pool.emplace_back(piece);
  return pool;
}

std::string candidate(std::mt19937_64 &rng, const std::vector<std::string> &pool) {
  auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto fragment = [&] {
    const std::string &whole = pool[below(pool.size())];
    if (below(3)) return whole;
    const size_t from = below(whole.size());
    return whole.substr(from, 1 + below(whole.size() - from));  // a piece: near misses
  };
  auto word = [&] {
    std::string w;
    for (size_t i = 1 + below(8); i; --i) w += "abcdefghijklmnopqrstuvwxyz0123456789"[below(36)];
    return w;
  };
  std::string out;
  if (below(40) == 0) {  // the 36-byte alias shape, and one byte more or less
    out = "outlook_" + word() + word() + word();
    out.resize(16 + below(3) + 7, 'k');
    out += below(4) ? "@outlook.com" : "@outlook.co";
    return out;
  }
  if (below(4)) {  // shaped like an address: local @ labels . top-level label
    for (size_t i = below(3); i; --i) out += below(2) ? fragment() : word();
    out += word().substr(0, 1 + below(3));
    out += '@';
    for (size_t i = 1 + below(4); i; --i) out += (below(3) ? word() : fragment()) + ".";
    out += pool[below(kTldCount)];
    if (below(4) == 0) out.resize(out.size() - below(3));  // a beginning of a known label, or less
  } else {
    for (size_t i = 1 + below(6); i; --i) out += below(2) ? fragment() : word();
  }
  if (below(3) == 0 && !out.empty()) out.insert(below(out.size()), fragment());
  if (out.size() > 42) out.resize(36 + below(7));
  return out;
}

TEST(AddressFilterDifferential, SameRuleAsTheLiteralRules) {
  const std::vector<std::string> pool = fragment_pool();
  std::mt19937_64 rng(20240611);
  size_t accepted = 0;
  std::vector<int> per_rule(18, 0);
  std::vector<std::pair<std::string, int>> seen;
  // The sanitizer builds ask for fewer cases (CORVANE_DIFFERENTIAL_CASES), as for the engine's.
  const char *configured = getenv("CORVANE_DIFFERENTIAL_CASES");
  const long cases = configured ? std::min(400000L, std::max(1000L, strtol(configured, nullptr, 10))) : 400000L;
  for (long i = 0; i < cases; ++i) {
    std::string text = candidate(rng, pool);
    const int expected = reference_filter::is_illegal_email_lowercased(text.c_str());
    ASSERT_EQ(is_illegal_email_lowercased(text.c_str()), expected) << text;
    // Through the verdict cache as the matcher calls it: twice in a row (the second a hit), and
    // again among many others that have taken or shared its slot since.
    char buffer[48] = {};
    if (text.size() <= 40 && text.find('\0') == std::string::npos) {
      memcpy(buffer, text.data(), text.size());
      ASSERT_EQ(filter_verdict_cached(buffer, text.size()), expected) << text;
      ASSERT_EQ(filter_verdict_cached(buffer, text.size()), expected) << text;
      if (i % 7 == 0) seen.push_back({text, expected});
    }
    accepted += expected == 0;
    ++per_rule[size_t(expected)];
  }
  for (const auto &[text, expected] : seen) {
    char buffer[48] = {};
    memcpy(buffer, text.data(), text.size());
    ASSERT_EQ(filter_verdict_cached(buffer, text.size()), expected) << text;
  }
  // The generator reaches every rule (1 to 17) and acceptance.
  for (int rule = 1; rule <= 17; ++rule) EXPECT_GT(per_rule[size_t(rule)], 0) << "rule " << rule;
  EXPECT_GT(accepted, 1000u);
}

}  // namespace
