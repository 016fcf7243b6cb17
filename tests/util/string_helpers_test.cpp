/*
 * Checks prefix matching on narrow and UTF-16 strings, and lookup in a null-terminated list of
 * UTF-16 strings. The list test builds its data on the heap with dup16, searches it, and finally
 * hands it to free_wide_list.
 */
#include "util/string_helpers.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

TEST(StringHelpers, StartsWith) {
  struct Case {
    const char *text;
    const char *prefix;
    bool expected;
  } cases[] = {
      {"abcdef", "abc", true}, {"abc", "abc", true},   {"ab", "abc", false},
      {"ABC", "abc", false},   {"", "", false},        {"abc", "", false},
      {nullptr, "a", false},   {"a", nullptr, false},
  };
  // Covers equal strings, a prefix longer than the text, and null on either side, which must give
  // false.
  for (const Case &c : cases) {
    EXPECT_EQ(starts_with(c.text, c.prefix), c.expected)
        << (c.text ? c.text : "(null)") << " / " << (c.prefix ? c.prefix : "(null)");
  }
}

TEST(StringHelpers, StartsWithWideHonoursCaseFlag) {
  EXPECT_TRUE(starts_with_wide(u"Hello world", u"hello", false));
  EXPECT_FALSE(starts_with_wide(u"Hello world", u"hello", true));
  // The accented letter differs in case in one direction and the t in the other, so both sides
  // need folding.
  EXPECT_TRUE(starts_with_wide(u"\u00C9t\u00E9", u"\u00E9T", false));  // beyond ASCII too
  EXPECT_FALSE(starts_with_wide(u"he", u"hello", false));
  EXPECT_FALSE(starts_with_wide(u"", u"", false));
  EXPECT_FALSE(starts_with_wide(nullptr, u"a", true));
}

namespace {

// Returns a malloc copy that the caller must release. The length counts UTF-16 units plus the
// terminator, hence the scaling by unit size.
char16_t *dup16(const char16_t *s) {
  const size_t n = std::char_traits<char16_t>::length(s) + 1;
  auto *p = static_cast<char16_t *>(malloc(n * sizeof(char16_t)));
  memcpy(p, s, n * sizeof(char16_t));
  return p;
}

}  // namespace

TEST(StringHelpers, InWideListAndFree) {
  // Two entries and the closing null, which is how the lookup and the release find the end.
  auto **list = static_cast<char16_t **>(malloc(3 * sizeof(char16_t *)));
  list[0] = dup16(u"Windows Mail");
  list[1] = dup16(u"Apple Mail");
  list[2] = nullptr;
  EXPECT_TRUE(in_wide_list(u"Apple Mail", list, true));
  EXPECT_FALSE(in_wide_list(u"apple mail", list, true));
  EXPECT_TRUE(in_wide_list(u"apple mail", list, false));
  EXPECT_FALSE(in_wide_list(u"Apple", list, false));       // a prefix is not equal
  EXPECT_FALSE(in_wide_list(u"Apple Mail2", list, false));
  EXPECT_FALSE(in_wide_list(u"", list, false));
  EXPECT_FALSE(in_wide_list(u"x", nullptr, false));
  free_wide_list(list);  // leaks or double frees show under the sanitizer/valgrind
  free_wide_list(nullptr);
}
