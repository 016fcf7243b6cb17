// The parts of Outlook message files: property stream names, code pages, text conversion,
// and the values that are never addresses.
#include <gtest/gtest.h>

#include <vector>

#include "convert/msg_properties.h"

using namespace msg;

// Checks the functions that take an Outlook message apart by feeding them small inputs made in the
// test, so no message file is opened. Stream names are parsed into id, type and a one-of-many
// flag, and that triple decides whether a stream holds text. Code pages are looked up in property
// streams that a helper builds byte by byte. The later tests decode text and recognise Exchange
// names.
TEST(MsgProperties, PropertyStreamNames) {
  struct Case {
    const char *name;
    bool is_property;
    uint16_t id, type;
    bool one_of_many;
  } cases[] = {
      {"__substg1.0_39FE001F", true, 0x39FE, 0x001F, false},
      {"__SUBSTG1.0_8004001e", true, 0x8004, 0x001E, false},
      {"__substg1.0_8013101F-00000002", true, 0x8013, 0x101F, true},
      {"__substg1.0_10090102", true, 0x1009, 0x0102, false},
      {"__substg1.0_3701000D", true, 0x3701, 0x000D, false},
      {"__substg1.0_39FE001", false, 0, 0, false},
      {"__substg1.0_39FE001G", false, 0, 0, false},
      {"__substg1.0_8013101F_00000002", false, 0, 0, false},
      {"__properties_version1.0", false, 0, 0, false},
      {"__recip_version1.0_#00000000", false, 0, 0, false},
  };
  for (const Case &c : cases) {
    const auto parsed = parse_property_stream(c.name);
    ASSERT_EQ(parsed.has_value(), c.is_property) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->id, c.id) << c.name;
    EXPECT_EQ(parsed->type, c.type) << c.name;
    EXPECT_EQ(parsed->one_of_many, c.one_of_many) << c.name;
  }
  EXPECT_TRUE(is_text_type({0x3001, 0x001F, false}));
  EXPECT_TRUE(is_text_type({0x3001, 0x001E, false}));
  // 0x101F is 0x001F with the multiple-value bit 0x1000 set, so here the flag decides as well as
  // the type.
  EXPECT_TRUE(is_text_type({0x8013, 0x101F, true}));
  // The length stream of a multiple-valued property holds numbers, not text.
  EXPECT_FALSE(is_text_type({0x8013, 0x101F, false}));
  EXPECT_FALSE(is_text_type({0x1009, 0x0102, false}));
}

namespace {

// Zeroed header bytes are followed by one 16-byte entry per pair: tag, flags, value and padding,
// four bytes each, lowest byte first. The tag has the id in its upper half and type 0x0003 in its
// lower, so id 0x0E07 gives 0x0E070003, stored as 03 00 07 0E.
std::vector<unsigned char> properties_stream(size_t header, std::initializer_list<std::pair<uint16_t, int32_t>> longs) {
  std::vector<unsigned char> out(header, 0);
  for (const auto &[id, value] : longs) {
    const uint32_t tag = uint32_t(id) << 16 | 0x0003;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(i == 0 ? 6 : 0);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(uint32_t(value) >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(0);
  }
  return out;
}

}  // namespace

TEST(MsgProperties, CodePagesFromThePropertyStream) {
  const auto both = properties_stream(32, {{0x0E07, 1}, {kInternetCodePage, 65001}, {kMessageCodePage, 1251}});
  EXPECT_EQ(message_code_pages(both, 32).strings, 1251);
  EXPECT_EQ(message_code_pages(both, 32).html, 65001);
  // A 24-byte header and one entry make 40 bytes, so the lookup below that skips 32 has 8 left,
  // half an entry, and falls back to 1252.
  const auto internet_only = properties_stream(24, {{kInternetCodePage, 1250}});
  EXPECT_EQ(message_code_pages(internet_only, 24).strings, 1250);
  EXPECT_EQ(message_code_pages(internet_only, 24).html, 1250);
  // Read with the wrong header size, the entries are misaligned and none is found.
  EXPECT_EQ(message_code_pages(internet_only, 32).strings, 1252);
  EXPECT_EQ(message_code_pages({}, 32).strings, 1252);
  EXPECT_EQ(long_property(properties_stream(8, {{kAttachMethod, 5}}), 8, kAttachMethod), 5);
  EXPECT_FALSE(long_property(properties_stream(8, {{kAttachMethod, 5}}), 8, 0x3706).has_value());
}

// The literal with \x81 is split in two because a hex escape takes in every hex digit after it,
// and the letter b is one.
TEST(MsgProperties, TextInCodePagesAndUtf16) {
  struct Case {
    const char *bytes;
    int code_page;
    const char *utf8;
  } cases[] = {
      {"\xcf\xe8\xf8\xe8\xf2\xe5 ivan@example.ru", 1251, "Пишите ivan@example.ru"},
      {"Caf\xe9 \x80", 1252, "Café €"},
      {"Caf\xe9", 4242, "Café"},                  // unknown: Windows-1252
      {"a\x81" "b", 1252, "a b"},                 // undefined in the code page
      {"\x93\xfa\x96\x7b", 932, "日本"},
      {"caf\xc3\xa9", 65001, "café"},
      {"ab\xe6", 1251, "abж"},
  };
  for (const Case &c : cases) EXPECT_EQ(code_page_to_utf8(c.bytes, c.code_page), c.utf8) << c.code_page;
  // The explicit length of 3 carries the NUL into the call; a plain literal would end at the a.
  EXPECT_EQ(code_page_to_utf8(std::string_view("a\0b", 3), 1252), "a b");

  // Read in pairs, low byte first: 0xD83D and 0xDE00 join into U+1F600, while 0xD800 is followed
  // by z and so stays unpaired.
  const unsigned char utf16[] = {'a', 0, 0, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'z', 0, 'x'};
  // NUL and an unpaired surrogate become spaces, a pair is one character, an odd last byte is dropped.
  EXPECT_EQ(utf16le_to_utf8(utf16), "a é😀 z");
}

TEST(MsgProperties, ValuesThatAreNeverAddresses) {
  for (uint16_t id : {0x1035, 0x1039, 0x1042, 0x1046, 0x3712}) EXPECT_TRUE(is_identifier_property(id)) << id;
  for (uint16_t id : {0x39FE, 0x0C1F, 0x8004, 0x1000}) EXPECT_FALSE(is_identifier_property(id)) << id;

  const char *dn = "/O=HOSTEDSERVICE2/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=Kevin.roast@ben";
  EXPECT_TRUE(holds_exchange_name(dn));
  EXPECT_TRUE(holds_exchange_name("EX:/o=Org/ou=Site/cn=Recipients/cn=pat"));
  EXPECT_TRUE(holds_exchange_name("00000002\x01/o=ExchangeLabs/ou=Group/cn=Recipients/cn=c303-Allison"));
  EXPECT_FALSE(holds_exchange_name("kevin.roast@alfresco.org"));
  EXPECT_FALSE(holds_exchange_name("see /cn=docs on the wiki"));
  EXPECT_EQ(exchange_name_leaf(dn), "kevin.roast@ben");
  // The last of several cn parts wins whatever its case, and the result is lowercased with the
  // trailing blank gone.
  EXPECT_EQ(exchange_name_leaf("/o=a/cn=b/CN=Pat.Lee "), "pat.lee");
  EXPECT_EQ(exchange_name_leaf("no name here"), "");
  EXPECT_EQ(comparable("  KEVIN.ROAST@BEN\r\n"), "kevin.roast@ben");
}
