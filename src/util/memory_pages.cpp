#include "util/memory_pages.h"

#include <cstdint>
#include <cstdlib>

#include "util/sanitized_build.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, which leaves the faults as they were
#endif
#endif

namespace {

// Built with a sanitizer, large blocks come from calloc, so that every access to them is checked.
#if defined(__linux__)
constexpr bool kMappedLargeBlocks = !kSanitizedBuild;
#else
constexpr bool kMappedLargeBlocks = false;
#endif
constexpr size_t kLargePage = size_t{2} << 20;

size_t round_up(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

void prefault_pages(void *start, size_t bytes) {
#if defined(__linux__)
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = round_up(reinterpret_cast<uintptr_t>(start), page);
  const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

size_t large_block_size(size_t bytes) {
  // Whole large pages, at least one: a partly used one at the end would be filled with small
  // pages instead.
  if (!kMappedLargeBlocks || bytes > SIZE_MAX - kLargePage) return bytes;
  return bytes == 0 ? kLargePage : round_up(bytes, kLargePage);
}

void *allocate_large_block(size_t bytes) {
#if defined(__linux__)
  if constexpr (kMappedLargeBlocks) {
    const size_t length = large_block_size(bytes);
    if (length < bytes || length > SIZE_MAX - kLargePage) return nullptr;
    // Mapped a large page longer than needed, then trimmed to an aligned start.
    void *mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = round_up(raw, kLargePage);
    if (start > raw) munmap(mapped, start - raw);
    if (const uintptr_t after = raw + length + kLargePage - (start + length))
      munmap(reinterpret_cast<void *>(start + length), after);
    // Refused where large pages are off: the block is then as any other mapping.
    madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(start);
  }
#endif
  return std::calloc(bytes ? bytes : 1, 1);
}

void free_large_block(void *block, size_t bytes) {
  if (!block) return;
#if defined(__linux__)
  if constexpr (kMappedLargeBlocks) {
    munmap(block, large_block_size(bytes));
    return;
  }
#endif
  std::free(block);
}
