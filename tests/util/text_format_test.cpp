/*
 * Checks the helpers that write text into a caller's buffer: sizes, grouped counts, timestamps,
 * SHA-256 digests and processor names, along with the wall clock. Buffers are often filled with x
 * beforehand, so that a missing terminator or a write past the given size becomes visible.
 */
#include "util/text_format.h"

#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(TextFormat, FileSizeTexts) {
  struct Case {
    int64_t bytes;
    const char *expected;
  } cases[] = {
      {-1, ""},
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1 KB"},
      {1536, "2 KB"},
      {1023999, "1000 KB"},
      {1024000, "1.0 MB"},
      {41943040, "40.0 MB"},
      {1048575999, "1000.0 MB"},
      {1048576000, "1.0 GB"},
      {INT64_MAX, "8589934592.0 GB"},
  };
  // Units change at 1000 of the smaller unit but divide by powers of 1024. So 1023999 is still
  // 1000 KB, while 1024000 is 0.98 MB and prints as 1.0 MB.
  for (const Case &c : cases) {
    char buf[128];
    memset(buf, 'x', sizeof buf);
    EXPECT_STREQ(format_file_size(c.bytes, buf, sizeof buf), c.expected) << c.bytes;
  }
}

// Kilobytes are the size most files show: every one of them as printf rounds the quotient.
TEST(TextFormat, EveryKilobyteSizeAsPrintfRoundsIt) {
  char buf[128], expected[128];
  for (int64_t bytes = 1000; bytes < 1024000; ++bytes) {
    // Adding 511 pushes nearly every fraction up: 1536 gives 2047/1024, or 2 KB. Exact halves go
    // to the even number, so 1025 (1.5) and 2049 (2.5) both print 2 KB.
    snprintf(expected, sizeof expected, "%.0f KB", static_cast<double>(bytes + 511) / 1024.0);
    format_file_size(bytes, buf, sizeof buf);
    // FAIL leaves the test at the first mismatch instead of reporting up to a million of them.
    if (strcmp(buf, expected) != 0) FAIL() << bytes << ": " << buf << " instead of " << expected;
  }
}

TEST(TextFormat, GroupedCounts) {
  const struct {
    int64_t count;
    const char *expected;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
               {INT64_MIN, "-9,223,372,036,854,775,808"}};
  // INT64_MIN has no positive counterpart in int64_t, so plain negation would overflow. Its text
  // needs 27 bytes with the terminator.
  for (const auto &c : cases) {
    char buf[32];
    EXPECT_STREQ(format_grouped_count(c.count, buf, sizeof buf), c.expected) << c.count;
  }
  // Four bytes hold three characters and the terminator, so the cut may fall inside a group.
  char small[4];
  EXPECT_STREQ(format_grouped_count(1234567, small, sizeof small), "1,2");
}

TEST(TextFormat, FillersZeroFillAndStayInsideSmallBuffers) {
  char buf[8];
  memset(buf, 'x', sizeof buf);
  format_file_size(41943040, buf, 5);  // "40.0 MB" cut to 4 characters
  EXPECT_STREQ(buf, "40.0");
  EXPECT_EQ(buf[5], 'x');  // nothing written past size

  char stamp[32];
  format_timestamp(stamp, sizeof stamp);
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch())
      << stamp;
  char tiny[4];
  memset(tiny, 'x', sizeof tiny);
  format_timestamp(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "");
}

TEST(TextFormat, Sha256) {
  // 64 hex digits and the terminator.
  char out[65];
  EXPECT_STREQ(sha256_hex("abc", out), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const unsigned char zeros[3] = {0, 0, 0};  // counted bytes, not a string
  EXPECT_STREQ(sha256_hex(zeros, 3, out), "709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c");
  memset(out, 'x', sizeof out);
  EXPECT_STREQ(sha256_hex("", out), "");
  EXPECT_EQ(out[64], 0);
  memset(out, 'x', sizeof out);
  EXPECT_STREQ(sha256_hex(nullptr, 0, out), "");
}

TEST(TextFormat, SecondsNowIsWallClock) {
  const double now = seconds_now();
  // time() drops the fraction, so the two can differ by almost a second even when read together;
  // the tolerance also covers a delay between the calls.
  EXPECT_NEAR(now, static_cast<double>(time(nullptr)), 2.0);
}

TEST(TextFormat, CpuStringsRespectBufferSize) {
  EXPECT_EQ(cpu_vendor_string(nullptr, 16), nullptr);
  char none[1];
  EXPECT_EQ(cpu_brand_string(none, 0), nullptr);

  char vendor[32];
  ASSERT_EQ(cpu_vendor_string(vendor, sizeof vendor), vendor);
  char brand[64];
  ASSERT_EQ(cpu_brand_string(brand, sizeof brand), brand);
#if defined(__i386__) || defined(__x86_64__)
  // On x86 the CPUID vendor name is always twelve characters; elsewhere no length is assumed.
  EXPECT_EQ(strlen(vendor), 12u);
#endif
  EXPECT_LE(strlen(brand), 48u);

  char short_brand[20];
  memset(short_brand, 'x', sizeof short_brand);
  cpu_brand_string(short_brand, sizeof short_brand);
  // Twenty bytes leave room for 19 characters. substr also copes with a brand shorter than that.
  EXPECT_EQ(std::string(short_brand), std::string(brand).substr(0, 19));
  char short_vendor[5];
  cpu_vendor_string(short_vendor, sizeof short_vendor);
  EXPECT_EQ(std::string(short_vendor), std::string(vendor).substr(0, 4));
}
