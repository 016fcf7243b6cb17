#include "util/memory_pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, which leaves the faults as they were
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_CHECKED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVANE_CHECKED_MEMORY 1
#endif
#endif

#if defined(__linux__) && !defined(CORVANE_CHECKED_MEMORY)
#define CORVANE_MAPPED_LARGE_BLOCKS 1
#endif

namespace {

#if defined(CORVANE_MAPPED_LARGE_BLOCKS)
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
#endif

}  // namespace

void prefault_pages(void *start, size_t bytes) {
#if defined(__linux__)
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

size_t large_block_size(size_t bytes) {
#if defined(CORVANE_MAPPED_LARGE_BLOCKS)
  // Whole large pages, at least one: a partly used one at the end would be filled with small
  // pages instead.
  if (bytes > SIZE_MAX - kLargePage) return bytes;
  return bytes == 0 ? kLargePage : (bytes + kLargePage - 1) / kLargePage * kLargePage;
#else
  return bytes;
#endif
}

void *allocate_large_block(size_t bytes) {
#if defined(CORVANE_MAPPED_LARGE_BLOCKS)
  const size_t length = large_block_size(bytes);
  if (length < bytes || length > SIZE_MAX - kLargePage) return nullptr;
  // Mapped a large page longer than needed, then trimmed to an aligned start.
  void *mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto raw = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (raw + kLargePage - 1) / kLargePage * kLargePage;
  if (start > raw) munmap(mapped, start - raw);
  if (const uintptr_t after = raw + length + kLargePage - (start + length))
    munmap(reinterpret_cast<void *>(start + length), after);
  // Refused where large pages are off: the block is then as any other mapping.
  madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
  return reinterpret_cast<void *>(start);
#else
  return std::calloc(bytes ? bytes : 1, 1);
#endif
}

void free_large_block(void *block, size_t bytes) {
  if (!block) return;
#if defined(CORVANE_MAPPED_LARGE_BLOCKS)
  munmap(block, large_block_size(bytes));
#else
  (void)bytes;
  std::free(block);
#endif
}
