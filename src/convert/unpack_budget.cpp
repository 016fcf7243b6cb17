/*
 * Keeps a byte allowance that concurrent takers draw down atomically, and derives a starting
 * amount from a disk's free space.
 */
#include "convert/unpack_budget.h"

#include <sys/statvfs.h>

#include <algorithm>

void UnpackBudget::reset(int64_t bytes) {
  limit_ = std::max<int64_t>(bytes, 0);
  remaining_.store(limit_);
  exhausted_.store(false);
  reported_.store(false);
}

bool UnpackBudget::take(int64_t count) {
  if (count <= 0) return true;
  int64_t have = remaining_.load();
  while (have >= count) {
    // A failed exchange reloads have, so the loop checks the size again and remaining_ cannot go
    // negative.
    if (remaining_.compare_exchange_weak(have, have - count)) return true;
  }
  exhausted_.store(true);
  return false;
}

int64_t default_unpack_budget(const char *folder) {
  const int64_t per_job = int64_t{8} << 30;
  struct statvfs fs {};
  if (!folder || statvfs(folder, &fs) != 0) return per_job;
  const auto block = static_cast<int64_t>(fs.f_frsize);
  const auto available = static_cast<int64_t>(fs.f_bavail) * block;
  const auto total = static_cast<int64_t>(fs.f_blocks) * block;
  // With 100 GiB in total and 13 available, 13 - 10 gives 3 GiB; under a tenth available gives 0.
  return std::clamp<int64_t>(available - total / 10, 0, per_job);
}
