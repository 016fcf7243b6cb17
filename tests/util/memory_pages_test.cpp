#include "util/memory_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// Large blocks come zeroed and hold all large_block_size bytes; small and odd sizes included, and
// a block given back may be asked for again.
TEST(LargeBlocks, ZeroedAndWritableToTheirEnd) {
  for (const size_t bytes : {size_t(0), size_t(1), kLargeBlockFrom - 1, kLargeBlockFrom, 3 * kLargeBlockFrom + 12345}) {
    for (int round = 0; round < 2; ++round) {
      const size_t size = large_block_size(bytes);
      ASSERT_GE(size, bytes);
      auto *block = static_cast<unsigned char *>(allocate_large_block(bytes));
      ASSERT_NE(block, nullptr) << bytes;
      EXPECT_TRUE(std::all_of(block, block + size, [](unsigned char b) { return b == 0; })) << bytes;
      std::memset(block, 0xA5, size);
      if (size) {
        EXPECT_EQ(block[size - 1], 0xA5);
      }
      free_large_block(block, bytes);
    }
  }
  free_large_block(nullptr, kLargeBlockFrom);
}
