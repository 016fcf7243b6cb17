// Entry names as written below an extraction folder: valid UTF-8 whatever the archive stored,
// and nothing leading outside, with the content kept.
#include "convert/archive_entry_names.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace {

TEST(EntryNameAsUtf8, KeepsUtf8AndReadsOtherBytesAsCodePage437) {
  const struct {
    const char *raw;
    const char *expected;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},                      // UTF-8 stays
      {"r\x82sum\x82.txt", "r\xc3\xa9sum\xc3\xa9.txt"},            // é in code page 437
      {"\x8e\x99\x9a \xe1", "\xc3\x84\xc3\x96\xc3\x9c \xc3\x9f"},  // ÄÖÜ ß
      {"box\xb3\xc4", "box\xe2\x94\x82\xe2\x94\x80"},              // line-drawing characters
      {"caf\xc3", "caf\xe2\x94\x9c"},                             // cut UTF-8 is not UTF-8
  };
  for (const auto &c : cases) EXPECT_EQ(entry_name_as_utf8(c.raw), c.expected) << c.raw;
}

TEST(ContainedEntryParts, StripsWhatLeadsOutsideAndKeepsTheRest) {
  using Parts = std::vector<std::string>;
  const struct {
    const char *name;
    Parts expected;
  } cases[] = {
      {"a/b/c.txt", {"a", "b", "c.txt"}},
      {"a\\b\\c.txt", {"a", "b", "c.txt"}},
      {"./a//b/./c.txt", {"a", "b", "c.txt"}},
      {"folder/", {"folder"}},
      {"..foo/x..", {"..foo", "x.."}},
      {"../../x", {"x"}},
      {"a/../../x", {"a", "x"}},
      {"..\\..\\x", {"x"}},
      {"/etc/x", {"etc", "x"}},
      {"//server/share/x", {"server", "share", "x"}},
      {"C:\\Windows\\x", {"Windows", "x"}},
      {"c:x", {"x"}},
      {"dir/C:x", {"dir", "C:x"}},
      {"a/..", {"a"}},
      {"", {}},
      {"./", {}},
      {"../..", {}},
      {"/", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(contained_entry_parts(c.name), c.expected) << c.name;
}

TEST(Utf8LocaleScope, HoldsUnderTheCLocaleAndGivesItBackAfter) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  std::mbstate_t state{};
  wchar_t wide = 0;
  const char e_acute[] = "\xc3\xa9";
  {
    const Utf8LocaleScope utf8;
    EXPECT_EQ(std::mbrtowc(&wide, e_acute, 2, &state), 2u);
    EXPECT_EQ(wide, L'\u00e9');
  }
  // Under "C" these bytes are no character.
  state = {};
  EXPECT_EQ(std::mbrtowc(&wide, e_acute, 2, &state), static_cast<size_t>(-1));
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
