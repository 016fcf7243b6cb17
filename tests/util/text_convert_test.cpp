/*
 * Checks conversion between UTF-8 and UTF-16 and the in-place byte swap. Converted strings come
 * back as heap memory, which the tests hold in Owned so that it is released even when an assertion
 * ends the test early.
 */
#include "util/text_convert.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Pairs the converters' results with free, since unique_ptr would otherwise use delete.
struct Freer {
  void operator()(void *p) const { free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Freer>;

// Building a string from a null pointer is undefined, so null maps to an empty string.
std::u16string as_u16(const char16_t *s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

TEST(TextConvert, RoundTripsAllSequenceLengths) {
  // One-, two-, three- and four-byte sequences (the last needs a surrogate pair).
  const char *text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  Owned<char16_t> wide(utf8_to_utf16(text));
  ASSERT_TRUE(wide);
  // Eleven bytes (1+2+3+4+1) become six units, as the four-byte sequence takes two.
  EXPECT_EQ(as_u16(wide.get()), std::u16string(u"a\u00E9\u20AC\U0001F600z"));
  Owned<char> back(utf16_to_utf8(wide.get()));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back.get(), text);
}

TEST(TextConvert, NullAndEmptyGiveNull) {
  EXPECT_EQ(utf8_to_utf16(nullptr), nullptr);
  EXPECT_EQ(utf8_to_utf16(""), nullptr);
  EXPECT_EQ(utf16_to_utf8(nullptr), nullptr);
  EXPECT_EQ(utf16_to_utf8(u""), nullptr);
}

TEST(TextConvert, MalformedInputBecomesReplacementWithoutOverrun) {
  struct Case {
    const char *utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFD" "b"},             // invalid lead byte
      {"a\xC3", u"a\uFFFD"},                     // truncated at the terminator
      {"\xE2\x82" "b", u"\uFFFD" "b"},           // truncated in the middle
      {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},               // encoded surrogate
  };
  // The number of replacements matters: the overlong pair gives two, the three-byte surrogate only
  // one.
  for (const Case &c : cases) {
    Owned<char16_t> wide(utf8_to_utf16(c.utf8));
    ASSERT_TRUE(wide) << c.utf8;
    EXPECT_EQ(as_u16(wide.get()), c.expected) << c.utf8;
  }
  // A high surrogate followed by y has no partner; it alone is replaced, and y must survive.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  Owned<char> out(utf16_to_utf8(lone));
  EXPECT_STREQ(out.get(), "x\xEF\xBF\xBDy");
}

TEST(TextConvert, SwapStopsAtFirstZeroUnit) {
  // 0x4100 becomes 0x0041. The unit after the zero would turn into 0x3412 if the swap ran on.
  char16_t text[] = {0x4100, 0x0042, 0, 0x1234};
  EXPECT_EQ(swap_utf16_bytes(text), text);
  EXPECT_EQ(text[0], 0x0041);
  EXPECT_EQ(text[1], 0x4200);
  EXPECT_EQ(text[3], 0x1234);
  EXPECT_EQ(swap_utf16_bytes(nullptr), nullptr);
}
