// Property values decoded from their bytes: multi-valued layouts, one-off addresses, the
// compressed-RTF header guard and UTF-16 text.
#include "convert/mapi_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v low byte first, so 19 becomes the bytes 19, 0, 0, 0.
void put_u32(Bytes &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The wide form puts a zero after each byte, which makes UTF-16LE of ASCII text only. The
// terminator is as wide as a character: one zero byte or two.
void put_text(Bytes &out, const std::string &text, bool wide) {
  for (unsigned char c : text) {
    out.push_back(c);
    if (wide) out.push_back(0);
  }
  out.push_back(0);
  if (wide) out.push_back(0);
}

// The layout is four zero bytes, the 16-byte provider id, two zero bytes, two flag bytes, then the
// three terminated strings. The second flag byte must agree with the width of the strings, so both
// follow wide.
Bytes one_off(const std::string &name, const std::string &type, const std::string &address, bool wide) {
  Bytes out;
  put_u32(out, 0);
  const uint8_t provider[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
  out.insert(out.end(), provider, provider + 16);
  out.push_back(0);
  out.push_back(0);
  out.push_back(0x01);
  out.push_back(wide ? 0x80 : 0x00);
  put_text(out, name, wide);
  put_text(out, type, wide);
  put_text(out, address, wide);
  return out;
}

// Writes the count, one offset per value, then the values. Offsets run from the start of the
// buffer, so the first is 4 + 4 * count: "ab", "" and "c" get 16, 18 and 18 in 19 bytes, and an
// empty value shares its offset with the next.
Bytes multi(const std::vector<Bytes> &values) {
  Bytes out;
  put_u32(out, uint32_t(values.size()));
  uint32_t at = uint32_t(4 + 4 * values.size());
  for (const Bytes &v : values) {
    put_u32(out, at);
    at += uint32_t(v.size());
  }
  for (const Bytes &v : values) out.insert(out.end(), v.begin(), v.end());
  return out;
}

std::vector<std::string> as_strings(const std::vector<std::span<const uint8_t>> &values) {
  std::vector<std::string> out;
  for (auto v : values) out.emplace_back(v.begin(), v.end());
  return out;
}

}  // namespace

TEST(MultiValue, SplitsAtItsOffsetsAndRefusesLayoutsThatDoNotFit) {
  const Bytes three = multi({{'a', 'b'}, {}, {'c'}});
  EXPECT_EQ(as_strings(split_multi_value(three)), (std::vector<std::string>{"ab", "", "c"}));

  Bytes count_too_large = three;
  // 200 values would need 804 bytes for count and offsets alone, and there are 19.
  count_too_large[0] = 200;
  Bytes offset_backwards = three;
  offset_backwards[8] = 1;  // second value starts inside the offset table
  Bytes offset_past_end = three;
  // This is the low byte of the third offset, which goes from 18 to 255.
  offset_past_end[12] = 0xFF;
  for (const Bytes &bad : {Bytes{}, Bytes{1, 0, 0}, Bytes{0, 0, 0, 0}, count_too_large, offset_backwards,
                           offset_past_end})
    EXPECT_TRUE(split_multi_value(bad).empty());
}

TEST(OneOffEntryId, ReadsNameTypeAndAddressInBothWidths) {
  for (bool wide : {true, false}) {
    const auto one = parse_one_off_entry_id(one_off("dist name 1", "SMTP", "dist1@birchwood-joinery.de", wide));
    ASSERT_TRUE(one) << wide;
    EXPECT_EQ(one->name, "dist name 1");
    EXPECT_EQ(one->type, "SMTP");
    EXPECT_EQ(one->address, "dist1@birchwood-joinery.de");
  }
  Bytes other_provider = one_off("n", "SMTP", "a@b.de", true);
  // Byte 5 lies in the provider id, which starts after the four zero bytes.
  other_provider[5] ^= 1;
  Bytes cut = one_off("n", "SMTP", "a@b.de", true);
  cut.resize(cut.size() - 1);  // the address no longer ends inside the data
  for (const Bytes &bad : {Bytes(10, 0), other_provider, cut}) EXPECT_FALSE(parse_one_off_entry_id(bad));
}

TEST(CompressedRtf, SizeIsBelievedOnlyWhereTheDataCanProduceIt) {
  // Builds only the 16-byte header; total stands for the size of the whole data. The compressed
  // field leaves out its own four bytes, so 112 fits a total of 116, with 100 bytes after the
  // header.
  auto size_of = [](uint32_t compressed, uint32_t raw, const char *magic, size_t total) {
    Bytes header;
    put_u32(header, compressed);
    put_u32(header, raw);
    header.insert(header.end(), magic, magic + 4);
    put_u32(header, 0);
    return compressed_rtf_size(header, total);
  };
  EXPECT_EQ(size_of(112, 500, "LZFu", 116), 500u);
  EXPECT_EQ(size_of(112, 100, "MELA", 116), 100u);
  EXPECT_FALSE(size_of(112, 0x7FFFFFFF, "LZFu", 116));  // far more than 100 bytes unpack to
  EXPECT_FALSE(size_of(112, 101, "MELA", 116));         // stored, yet larger than stored
  EXPECT_FALSE(size_of(4000, 500, "LZFu", 116));        // says more bytes follow than there are
  EXPECT_FALSE(size_of(112, 500, "ABCD", 116));
  // One byte short of a header.
  EXPECT_FALSE(compressed_rtf_size(Bytes(15, 0), 116));
}

TEST(Utf16Text, PairsSurrogatesAndReplacesLoneOnes) {
  // D83D DE00 is a pair and becomes one four-byte character. D800 before 'b' is alone and becomes
  // U+FFFD without swallowing the 'b'. The odd last byte is dropped.
  const Bytes text = {'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'b', 0, 'c'};
  EXPECT_EQ(utf16le_to_utf8(text), "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD" "b");
}
