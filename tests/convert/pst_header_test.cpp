// The first bytes of an Outlook data file: its signature, its format and the size it states.
#include "convert/pst_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds Outlook data file headers in memory and checks what is read back from them. The helper
// writes the signature, the version at 0x0A and the size at a given offset, both lowest byte
// first. Version 14 pairs with a four-byte size at 0xA8, versions 23 and 36 with eight bytes at
// 0xB8.
std::vector<uint8_t> header(uint16_t version, size_t size_at, uint64_t size, int size_bytes) {
  std::vector<uint8_t> head(kPstHeaderSize, 0);
  head[0] = '!';
  head[1] = 'B';
  head[2] = 'D';
  head[3] = 'N';
  head[0x0A] = uint8_t(version);
  head[0x0B] = uint8_t(version >> 8);
  for (int i = 0; i < size_bytes; ++i) head[size_at + size_t(i)] = uint8_t(size >> (8 * i));
  return head;
}

}  // namespace

TEST(PstHeader, KnowsBothFormatsAndTheStatedSize) {
  const auto ansi = read_pst_header(header(14, 0xA8, 0x12345678, 4));
  ASSERT_TRUE(ansi);
  EXPECT_FALSE(ansi->unicode);
  EXPECT_EQ(ansi->stated_size, 0x12345678u);

  for (uint16_t version : {23, 36}) {
    const auto unicode = read_pst_header(header(version, 0xB8, 0x123456789AULL, 8));
    ASSERT_TRUE(unicode) << version;
    EXPECT_TRUE(unicode->unicode);
    EXPECT_EQ(unicode->stated_size, 0x123456789AULL);
  }

  std::vector<uint8_t> other_signature = header(23, 0xB8, 1, 8);
  other_signature[3] = 'X';
  std::vector<uint8_t> short_head = header(23, 0xB8, 1, 8);
  // The size field fills 0xB8 to 0xBF, so a head of 0xBF bytes lacks its last byte.
  short_head.resize(0xBF);
  for (const auto &bad : {header(19, 0xB8, 1, 8), other_signature, short_head})
    EXPECT_FALSE(read_pst_header(bad));
}

TEST(PstHeader, SignatureAloneMarksTheKind) {
  const unsigned char pst[] = "!BDN\x01";
  const unsigned char other[] = "!BDM\x01";
  EXPECT_TRUE(looks_like_pst(pst, 5));
  // Three bytes cannot hold the four-byte signature.
  EXPECT_FALSE(looks_like_pst(pst, 3));
  EXPECT_FALSE(looks_like_pst(other, 5));
}
