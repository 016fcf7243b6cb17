#include "convert/unpack_budget.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>

namespace {
// Generous until a job sets its own, so converters used alone are bounded too.
std::atomic<int64_t> remaining{int64_t{8} << 30};
std::atomic<bool> exhausted{false};
}  // namespace

void unpack_budget_reset(int64_t bytes) {
  remaining.store(std::max<int64_t>(bytes, 0));
  exhausted.store(false);
}

bool unpack_budget_take(int64_t count) {
  if (count <= 0) return true;
  int64_t have = remaining.load();
  while (have >= count) {
    if (remaining.compare_exchange_weak(have, have - count)) return true;
  }
  exhausted.store(true);
  return false;
}

int64_t unpack_budget_remaining() { return remaining.load(); }

bool unpack_budget_exhausted() { return exhausted.load(); }

int64_t default_unpack_budget(const char *folder) {
  const int64_t per_job = int64_t{8} << 30;
  struct statvfs fs {};
  if (!folder || statvfs(folder, &fs) != 0) return per_job;
  const auto block = static_cast<int64_t>(fs.f_frsize);
  const auto available = static_cast<int64_t>(fs.f_bavail) * block;
  const auto total = static_cast<int64_t>(fs.f_blocks) * block;
  return std::clamp<int64_t>(available - total / 10, 0, per_job);
}
