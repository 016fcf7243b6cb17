#pragma once
// How many bytes unpacking and decompression may still write during one job. Every converter
// that writes unpacked or decompressed data takes from it before writing; when it runs out, the
// output is cut there and the job reports what was cut. Safe to share between workers.
#include <atomic>
#include <cstdint>

class UnpackBudget {
 public:
  // Generous by default, so converters used alone are bounded too.
  explicit UnpackBudget(int64_t bytes = int64_t{8} << 30) { reset(bytes); }
  // Sets the budget anew and clears the exhausted mark.
  void reset(int64_t bytes);
  // Takes count bytes; false (and nothing taken) when fewer remain: the caller stops writing.
  bool take(int64_t count);
  int64_t remaining() const { return remaining_.load(); }
  // What the budget was set to.
  int64_t limit() const { return limit_; }
  // True once any take was refused since the last reset.
  bool exhausted() const { return exhausted_.load(); }
  // True once, for the first caller after the budget ran out: the cut is reported once a job.
  bool claim_exhausted_report() { return exhausted_.load() && !reported_.exchange(true); }

 private:
  std::atomic<int64_t> remaining_{0};
  std::atomic<bool> exhausted_{false};
  std::atomic<bool> reported_{false};
  int64_t limit_ = 0;
};

// The smaller of 8 GiB and what leaves 10% of the disk that holds folder free.
int64_t default_unpack_budget(const char *folder);
