#include "engine/address_filter.h"
#include "engine/filter_tables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
  const char *address;
  int rule;  // 0: accepted; else the first rule that rejects it
};

void expect_rules(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    EXPECT_EQ(is_illegal_email_lowercased(c.address), c.rule) << c.address;
  }
}

}  // namespace

// One table per rule, in the order the rules apply; each shows a rejection and a near miss that
// passes (or is caught later, which proves the order).
TEST(AddressFilter, LengthLimits) {
  EXPECT_NE(is_illegal_email_lowercased(nullptr), 0);
  expect_rules({
      {"a@bcd.fr", 1},                                   // 8 bytes
      {"abc@de.fr", 0},                                  // 9 bytes
      {"abcdefghijabcdefghijabcdefghij@xample.de", 0},   // 40 bytes, local part of 30
      {"abcdefghijabcdefghijabcdefghija@xample.de", 1},  // 41 bytes
  });
}

TEST(AddressFilter, TopLevelLabel) {
  for (const char *label : {"an", "tp", "nhs", "xxx", "asia", "weir", "canon", "dabur", "trust", "cannon",
                            "komatsu", "kommune", "schmidt", "schwarz", "bruxelles", "bnpparibas"}) {
    const std::string address = std::string("someone@firm.") + label;
    EXPECT_EQ(is_illegal_email_lowercased(address.c_str()), 2) << address;
  }
  expect_rules({
      {"someone@firm.audi", 0},          // the beginning of "audio"
      {"someone@firm.internation", 0},   // 11-letter beginning of a longer label
      {"someone@firm.international", 2}, // a whole label longer than 11 letters
      {"someone@firm.c", 2},             // one letter
      {"someone@firmcom", 2},            // no dot at all
      {"some.one@firmcom", 2},           // the last dot is in the local part
      {"someone@firm.de.", 2},           // empty label
  });
  // Every beginning (2 to 11 bytes) of every table label passes.
  for (size_t i = 0; i < filter_tables::kTldCount; ++i) {
    const std::string label = filter_tables::tld_table[i];
    for (size_t len = 2; len <= std::min<size_t>(label.size(), 11); ++len) {
      const std::string address = "a@b." + label.substr(0, len);
      EXPECT_EQ(is_valid_tld(address.c_str()), 1) << address;
    }
  }
  EXPECT_EQ(is_valid_tld("a@b.audi"), 1);
  EXPECT_EQ(is_valid_tld("a@b.an"), 0);
  EXPECT_EQ(is_valid_tld(nullptr), 0);
}

TEST(AddressFilter, AliasStaticIpAndAt) {
  expect_rules({
      {"outlook_0123456789abcdef@outlook.com", 3},  // 36 bytes: an alias
      {"outlook_0123456789abcde@outlook.com", 0},   // 35 bytes: an ordinary mailbox
      {"mary@static-ip.firm.de", 4},
      {"static.kipling@firm.de", 4},  // "ip" inside a word still counts
      {"stathis@shipyard.de", 0},     // "ip" without "static"
      {"someone.firm.de", 5},
  });
}

TEST(AddressFilter, DigitRunWindowAndDots) {
  expect_rules({
      {"a1b2c3d4@firm.de", 6},       // three runs in the first 7 bytes
      {"ab1cd2@345firm.de", 6},      // window as long as the domain reaches past "@"
      {"ab1cd2@firm345.de", 0},      // the domain's run lies outside the window
      {"ab1cd2ef3gh@xy.de", 13},     // short domain: only "ab1cd" is looked at here
      {"mary@one.two.three.firm.de", 7},
      {"mary@one.two.firm.de", 0},
      {"mary@firm..de", 8},
      {"mary.jones@.de", 8},
      {"@firmname.de", 9},
      {"abcdefghijabcdefghijabcdefghija@ab.de", 9},  // local part of 31
      {"abcdefghijabcdefghijabcdefghij@ab.de", 0},   // local part of 30
  });
}

TEST(AddressFilter, OneCharacterSecondLevelLabel) {
  expect_rules({
      {"mary@x.de", 0},    // "de" is a listed code
      {"mary@x.fr", 10},   // not listed
      {"mary@x.info", 10}, // label of four letters
      {"mary@a.x.de", 10}, // a further sub-domain
      {"mary@x.com", 0},   // one of the known one-letter domains
      {"mary@z.com", 10},
      {"mary@xy.fr", 0},   // two characters: rule does not apply
  });
}

TEST(AddressFilter, ShortNamesAndNumberedMailServers) {
  expect_rules({
      {"ab@xyz.de", 11},
      {"ab@wxyz.de", 0},
      {"abc@xyz.de", 0},
      {"mary@mail2.firm.de", 12},
      {"mary@mailbox.de", 0},
      {"mary@mail-box.de", 0},
  });
}

TEST(AddressFilter, LocalPartShapesAndWords) {
  expect_rules({
      {"1234567890@firm.de", 0},        // only digits
      {"1234567890ab@firm.de", 13},     // digits with two hex letters
      {"1234567890a@firm.de", 0},       // one hex letter is not enough
      {"12345.67890@firm.de", 13},      // digits with punctuation
      {"1234567890g@firm.de", 0},       // a letter beyond f
      {"noreply@firm.de", 13},
      {"do-not-reply@firm.de", 13},
      {"nospam@firm.de", 13},
      {"nora.jones@firm.de", 0},        // "no" alone
      {"mybounce@firm.de", 13},
      {"mydaemon@firm.de", 13},
      {"autoresponse@firm.de", 13},
      {"antispam@firm.de", 13},
      {"thenewsletter@firm.de", 13},
      {"mailer-daemon@firm.de", 13},    // caught before the prefix table
      {"part1.06010503@firm.de", 13},   // a message part identifier
      {"part1@firm.de", 13},
      {"partner@firm.de", 0},
  });
  EXPECT_NE(is_illegal_local_part("noreply@firm.de", 7), 0);
  EXPECT_EQ(is_illegal_local_part("noreply@firm.de", 2), 0);  // only "no" is looked at
  EXPECT_EQ(is_illegal_local_part("mary@spam.de", 100), 0);   // stops at "@"
  // Local parts longer than any candidate, as other callers may pass them.
  const std::string long_name(70, 'k');
  EXPECT_NE(is_illegal_local_part((long_name + "newsletter@firm.de").c_str(), 200), 0);
  EXPECT_EQ(is_illegal_local_part((long_name + "news@firm.de").c_str(), 200), 0);
  EXPECT_NE(is_illegal_local_part((long_name + "1x2y3@firm.de").c_str(), 200), 0);  // three digit runs
}

TEST(AddressFilter, FreeMailPatterns) {
  expect_rules({
      {"abc@gmail.com", 14},
      {"abcd@qq.com", 14},
      {"abc@gmail.co", 14},         // the domain is the beginning of a provider's
      {"abcde@gmail.com", 0},       // five bytes: only the second list
      {"abcde@outlook.com", 14},
      {"abcdef@gmail.com", 0},
      {"12345678@qq.com", 0},       // eight digits: no test
      {"123456789@qq.com", 14},
      {"1234567890@qq.com", 14},
      {"12345678x@qq.com", 0},
      {"123456789@gmail.com", 0},
  });
}

TEST(AddressFilter, PrefixDomainAndSubstringTables) {
  expect_rules({
      {"root@firm.de", 15},
      {"rooted@firm.de", 0},
      {"postmaster@firm.de", 15},
      {"donot.disturb@firm.de", 15},
      {"3dprinting@firm.de", 15},
      {"_mary@firm.de", 15},
      {"-mary@firm.de", 15},
      {"mail.mary@firm.de", 15},
      {"mary@corvane.com", 16},
      {"mary@mycorvane.com", 16},    // a bare name matches longer names too
      {"mary@news.gmail.com", 16},   // sub-domain of a dotted entry
      {"abcdefg@gmail.com", 0},      // but not the domain itself
      {"mary@example.com", 16},
      {"mary@sub.example.com", 0},   // the "@" entry is that domain only
      {"mary@firm.co", 16},
      {"mary@firm.tt", 16},
      {"mary@firm.ht", 16},
      {"mary.image01@firm.de", 17},
      {"john@lists.firm.de", 17},
      {"x@static.firm.de", 17},
      {"abuse@firm.de", 17},
      {"mary@paypal.de", 17},
      {"mary@firm.de", 0},
  });
}

TEST(AddressFilter, IsIllegalEmailLowerCasesAndChecksLength) {
  EXPECT_EQ(is_illegal_email("Mary.Jones@Firm.DE"), 0);
  EXPECT_EQ(is_illegal_email("ROOT@FIRM.DE"), 15);
  EXPECT_EQ(is_illegal_email("A@BCD.FR"), 1);
  EXPECT_EQ(is_illegal_email("ABCDEFGHIJABCDEFGHIJABCDEFGHIJA@XAMPLE.DE"), 1);
  EXPECT_NE(is_illegal_email(nullptr), 0);
}

// Every entry of the three lookup tables is found by its own rule, unless an earlier rule
// already catches the address built around it.
TEST(AddressFilter, EveryTableEntryRejects) {
  using namespace filter_tables;
  const std::map<std::string, int> earlier = {
      {"mailer-daemonx@firm.de", 13},          // the word "daemon"
      {"bouncex@firm.de", 13},                 // the word "bounce"
      {"xbounces@firm.de", 13},
      {"mary@microsoft.onmicrosoft.com", 16},  // ends with the bare entry microsoft.com
  };
  auto expect_rule = [&](const std::string &address, int rule) {
    const auto it = earlier.find(address);
    EXPECT_EQ(is_illegal_email_lowercased(address.c_str()), it == earlier.end() ? rule : it->second)
        << address;
  };
  for (size_t i = 0; i < kExcludedPrefixCount; ++i) {
    const std::string entry = excluded_prefixes[i];
    const std::string address = entry.back() == '@' ? entry + "firm.de" : entry + "x@firm.de";
    expect_rule(address, 15);
  }
  for (size_t i = 0; i < kExcludedDomainCount; ++i) {
    const std::string entry = excluded_domains[i];
    std::string address;
    if (entry[0] == '.') address = "mary.jones@sub" + entry;
    else if (entry[0] == '@') address = "mary.jones" + entry;
    else if (entry.size() == 2) address = "mary.jones@firm." + entry;
    else address = "mary.jones@my" + entry;  // a bare name also ends longer names
    expect_rule(address, 16);
  }
  for (size_t i = 0; i < kExcludedSubstringCount; ++i) {
    const std::string entry = excluded_substrings[i];
    std::string address;
    if (entry.back() == '@') address = "x" + entry + "firm.de";
    else if (entry[0] == '@') address = "mary" + entry + (entry.back() == '.' ? "firm.de" : entry.find('.') != std::string::npos ? "" : ".de");
    else if (entry.find('@') != std::string::npos) address = entry + "firm.de";
    else if (entry[0] == '.') address = "mary@x" + entry + (entry.back() == '.' ? "de" : ".de");
    else if (entry.back() == '.') address = "mary@" + entry + "firm.de";
    else address = "x" + entry + "@firm.de";
    expect_rule(address, 17);
  }
}

// The tables are configuration data; a slip in them (a lost comma joins two entries) changes
// which addresses are kept without any rule failing.
TEST(FilterTables, ShapesOfTheTables) {
  using namespace filter_tables;
  std::set<std::string_view> tlds;
  int eu = 0;
  for (size_t i = 0; i < kTldCount; ++i) {
    tlds.insert(tld_table[i]);
    eu += std::string_view(tld_table[i]) == "eu";
  }
  EXPECT_EQ(tld_table[kTldCount], nullptr);
  EXPECT_EQ(tlds.size(), 737u);
  EXPECT_EQ(eu, 2);
  EXPECT_STREQ(tld_table[0], "com");
  EXPECT_STREQ(tld_table[kTldCount - 1], "international");

  int dotted = 0, exact = 0, bare = 0, two_letter = 0;
  std::set<std::string_view> domains;
  for (size_t i = 0; i < kExcludedDomainCount; ++i) {
    const std::string_view d = excluded_domains[i];
    domains.insert(d);
    if (d == "tt" || d == "ht" || d == "co") ++two_letter;
    else if (d[0] == '.') ++dotted;
    else if (d[0] == '@') ++exact;
    else ++bare;
    EXPECT_EQ(d.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ "), std::string_view::npos) << d;
  }
  EXPECT_EQ(excluded_domains[kExcludedDomainCount], nullptr);
  EXPECT_STREQ(excluded_domains[0], "corvane.com");
  EXPECT_EQ(dotted, 68);
  EXPECT_EQ(exact, 1);
  EXPECT_EQ(bare, 74);
  EXPECT_EQ(two_letter, 3);
  EXPECT_EQ(domains.size(), 145u);

  const char *given[] = {"image0", "subscribe@", "abuse@", "@lists", "static.", "@listman", "@mailman",
                         "@newswires", "@newsgroups", "@newsletter", "@news.", "@notification", ".qmail@",
                         ".jpg@", ".png@", ".gif@", ".globalnotifications.", "@forums", "@bounce",
                         "bounces", "@localhost", "alert-service@", "@notify.", "@smtp."};
  const std::set<size_t> company = {2, 10, 16, 20, 26, 27, 29};  // counted from 1
  size_t next_given = 0;
  for (size_t pos = 1; pos <= kExcludedSubstringCount; ++pos) {
    if (!company.count(pos)) {
      EXPECT_STREQ(excluded_substrings[pos - 1], given[next_given++]) << pos;
    }
  }
  EXPECT_EQ(next_given, std::size(given));
  EXPECT_EQ(excluded_substrings[kExcludedSubstringCount], nullptr);

  EXPECT_STREQ(excluded_prefixes[0], "root@");
  EXPECT_STREQ(excluded_prefixes[kExcludedPrefixCount - 1], "donot");
  EXPECT_EQ(excluded_prefixes[kExcludedPrefixCount], nullptr);
  EXPECT_STREQ(free_mail_list_b[3], "qq.com");
  EXPECT_EQ(std::string_view(alias_domain).size(), 11u);
  for (size_t i = 0; i < kOneLetterDomainCount; ++i) {
    const std::string_view d = one_letter_domains[i];
    EXPECT_TRUE(d.size() == 5 && d[1] == '.') << d;
  }
  const std::string_view codes = single_letter_tld_list;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), ','), 72);  // 73 codes
}
