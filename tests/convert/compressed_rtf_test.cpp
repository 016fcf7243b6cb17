// Compressed RTF bodies: the format's own worked example, bodies stored as they are, references
// that overlap what they write, and damaged data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/compressed_rtf.h"

namespace {

std::vector<unsigned char> bytes(std::initializer_list<int> list) {
  std::vector<unsigned char> out;
  for (int b : list) out.push_back(static_cast<unsigned char>(b));
  return out;
}

void put32(std::vector<unsigned char> &out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A header for data, with the right checksum.
std::vector<unsigned char> body(const std::vector<unsigned char> &data, uint32_t raw_size) {
  std::vector<unsigned char> out(16);
  put32(out, 0, static_cast<uint32_t>(data.size() + 12));
  put32(out, 4, raw_size);
  put32(out, 8, 0x75465A4C);
  put32(out, 12, compressed_rtf_checksum(data));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The example the format's description works through: references into the preamble
// ("{\rtf1\ansi\" and "\pard"), literals, and the end mark.
const std::vector<unsigned char> kWorkedExample =
    bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7,
           0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20,
           0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f,
           0xa0});
const std::string kWorkedText = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";

}  // namespace

TEST(CompressedRtf, DecodesTheWorkedExampleAndItsChecksum) {
  const auto rtf = decompress_rtf(kWorkedExample, 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->rtf, kWorkedText);
  EXPECT_TRUE(rtf->complete);
  EXPECT_TRUE(rtf->checksum_matches);
}

TEST(CompressedRtf, AReferenceMayReadWhatItWrites) {
  // 'a', then 17 bytes from the position just written: eighteen a's; then the end mark.
  const auto rtf = decompress_rtf(body(bytes({0x06, 'a', 0x0C, 0xFF, 0x0E, 0x10}), 18), 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->rtf, std::string(18, 'a'));
  EXPECT_TRUE(rtf->complete);
}

TEST(CompressedRtf, UncompressedBodiesAreTheRtfItself) {
  const std::string text = "{\\rtf1 write to rtf.person@example.com}";
  std::vector<unsigned char> stream(16);
  put32(stream, 0, static_cast<uint32_t>(text.size() + 12));
  put32(stream, 4, static_cast<uint32_t>(text.size()));
  put32(stream, 8, 0x414C454D);
  stream.insert(stream.end(), text.begin(), text.end());
  const auto rtf = decompress_rtf(stream, 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->rtf, text);
  EXPECT_TRUE(rtf->complete);
}

TEST(CompressedRtf, DamagedBodiesGiveWhatDecodedBeforeTheDamage) {
  // Cut in the middle: the text up to there, marked incomplete.
  std::vector<unsigned char> cut(kWorkedExample.begin(), kWorkedExample.begin() + 36);
  auto rtf = decompress_rtf(cut, 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_FALSE(rtf->complete);
  EXPECT_FALSE(rtf->rtf.empty());
  EXPECT_EQ(kWorkedText.compare(0, rtf->rtf.size(), rtf->rtf), 0);

  // A wrong checksum is reported; the text is still decoded.
  std::vector<unsigned char> wrong_sum = kWorkedExample;
  wrong_sum[12] ^= 0xFF;
  rtf = decompress_rtf(wrong_sum, 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_FALSE(rtf->checksum_matches);
  EXPECT_EQ(rtf->rtf, kWorkedText);

  // Output is cut at the bound.
  rtf = decompress_rtf(kWorkedExample, 10);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->rtf, kWorkedText.substr(0, 10));
  EXPECT_FALSE(rtf->complete);

  // Not a compressed body at all, or too short for a header.
  std::vector<unsigned char> other_kind = kWorkedExample;
  other_kind[8] = 'X';
  EXPECT_FALSE(decompress_rtf(other_kind, 1 << 20).has_value());
  EXPECT_FALSE(decompress_rtf(std::span(kWorkedExample.data(), 15), 1 << 20).has_value());
  // A header that states far more data and output than there is.
  std::vector<unsigned char> overstated = kWorkedExample;
  put32(overstated, 0, 0xFFFFFFF0);
  put32(overstated, 4, 0xFFFFFFF0);
  rtf = decompress_rtf(overstated, 1 << 20);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->rtf, kWorkedText);
  EXPECT_FALSE(rtf->complete);
}
