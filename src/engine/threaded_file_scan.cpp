#include "engine/threaded_file_scan.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/file_chunks.h"
#include "util/memory_pages.h"

namespace {

// What a helper found in one part, in order: each address and its terminating zero.
int collect_address(const char *address, void *context) {
  auto *found = static_cast<std::string *>(context);
  found->append(address, std::strlen(address) + 1);
  return 1;
}

// The collector's fast lane: it remembers nothing, so the filter keeps only its rejections (a
// table that stays in the core's cache) instead of every verdict.
void collect_prefetch(uint64_t, int, void *) {}
bool collect_holds(const char *, size_t, uint64_t, void *) { return false; }
int collect_hashed(const char *address, size_t length, uint64_t, void *context) {
  auto *found = static_cast<std::string *>(context);
  found->append(address, length);
  found->push_back('\0');
  return 1;
}
const email_receiver collector{collect_prefetch, collect_holds, collect_hashed};
const bool collector_registered = [] {
  set_email_receiver(collect_address, &collector);
  return true;
}();

// The file is cut into its chunks, as the stream reader reads them, and each chunk into parts
// of about kPartSize at separators, so that threads finish within a part of each other; parts are
// cut as they are claimed, so the scan starts at once. Parts are claimed in order by every thread.
// The calling thread hands over what was found strictly in part order: a part it claims when all
// before it are handed over it scans straight into the callback; any other part is collected
// first and handed over when its turn comes. No part is claimed in a chunk more than helpers + 1
// chunks after that of the next part to hand over, as when whole chunks were claimed, nor more
// than a ring's length of parts after it, so a ring of slots holds every part in between.
class ThreadedScan {
 public:
  ThreadedScan(int fd, uint64_t size, email_callback callback, void *context, progress_callback progress,
               const std::atomic<int> *stop, int helpers)
      : fd_(fd), size_(size), callback_(callback), context_(context), progress_(progress), stop_(stop),
        chunk_window_(size_t(helpers) + 2), ring_(chunk_window_ * kPartsPerChunk) {}

  int run(int helpers) {
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
      try {
        threads.emplace_back([this] { help(); });
      } catch (const std::system_error &) {
        break;  // no more threads to be had: fewer helpers
      }
    }
    lead();
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    lock.unlock();
    claimable_.notify_all();
    for (std::thread &thread : threads) thread.join();
    // Stopped: what the helpers finished is handed over all the same, in order.
    lock.lock();
    for (; next_handed_ < next_claimed_; ++next_handed_)
      if (slot(next_handed_).done) hand_over(next_handed_, lock);
    return count_;
  }

 private:
  struct Part {
    uint64_t start = 0, end = 0;
    size_t chunk = 0;         // the chunk's number
    bool ends_chunk = false;  // progress is told once a chunk's last part is handed over
  };
  struct Slot {
    Part part;
    std::string found;  // what a helper found in the part
    bool done = false;  // found, not yet handed over
  };
  static constexpr uint64_t kPartSize = uint64_t{2} << 20;
  static constexpr size_t kPartsPerChunk = 8;

  Slot &slot(size_t part) { return ring_[part % ring_.size()]; }
  bool stopping() const { return stop_ && stop_->load(std::memory_order_relaxed) != 0; }
  bool all_claimed() const { return next_start_ >= size_; }
  bool may_claim() const {
    if (all_claimed() || next_claimed_ >= next_handed_ + ring_.size()) return false;
    if (next_handed_ == next_claimed_) return true;
    const size_t next_chunk = next_start_ == chunk_end_ ? chunks_begun_ : chunks_begun_ - 1;
    return next_chunk < ring_[next_handed_ % ring_.size()].part.chunk + chunk_window_;
  }

  // Claims the next part, cut at a separator about kPartSize on (a part is never under half
  // that, and a stretch without a separator stays in one part) or at its chunk's end. The lock
  // is held.
  size_t claim() {
    if (next_start_ == chunk_end_) {
      chunk_end_ = file_chunk_end(fd_, next_start_, size_);
      ++chunks_begun_;
    }
    Part part{next_start_, chunk_end_, chunks_begun_ - 1, true};
    for (uint64_t at = next_start_ + kPartSize; at + kPartSize / 2 <= chunk_end_; at += kPartSize) {
      const uint64_t cut = file_cut_before(fd_, next_start_, at);
      if (cut >= next_start_ + kPartSize / 2) {
        part = {next_start_, cut, chunks_begun_ - 1, false};
        break;
      }
    }
    next_start_ = part.end;
    Slot &claimed = slot(next_claimed_);
    claimed.part = part;
    claimed.done = false;
    return next_claimed_++;
  }

  // The calling thread: scans, and hands over in order.
  void lead() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!(all_claimed() && next_handed_ == next_claimed_)) {
      if (next_handed_ < next_claimed_ && slot(next_handed_).done) {
        hand_over(next_handed_, lock);
        ++next_handed_;
        claimable_.notify_all();
        continue;
      }
      if (stopping()) return;
      if (may_claim()) {
        const size_t part = claim();
        const Part bounds = slot(part).part;
        lock.unlock();
        if (part == next_handed_) {
          // Nothing before it waits: straight into the callback, and handed over.
          count_ += scan_file_chunk(fd_, bounds.start, bounds.end, callback_, context_, stop_);
          report(bounds);
          lock.lock();
          ++next_handed_;
          claimable_.notify_all();
        } else {
          collect(part, bounds, lock);
        }
        continue;
      }
      handed_.wait(lock);  // a helper's part comes next, or the window is full
    }
  }

  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      claimable_.wait(lock, [this] { return closing_ || all_claimed() || may_claim(); });
      if (closing_ || all_claimed() || stopping()) return;
      const size_t part = claim();
      const Part bounds = slot(part).part;
      lock.unlock();
      collect(part, bounds, lock);
    }
  }

  // Scans a part into its slot's list; called without the lock, returns holding it.
  void collect(size_t part, const Part &bounds, std::unique_lock<std::mutex> &lock) {
    std::string found;
    lock.lock();
    if (!spare_.empty()) {
      found = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    if (found.capacity() < kListRoom) {
      // Room for a part of prose's addresses at once, present at once: grown step by step, the
      // list would copy itself and fault its pages in one by one.
      found.reserve(kListRoom);
      prefault_pages(found.data(), found.capacity());
    }
    scan_file_chunk(fd_, bounds.start, bounds.end, collect_address, &found, stop_);
    lock.lock();
    Slot &collected = slot(part);
    collected.found = std::move(found);
    collected.done = true;
    handed_.notify_one();
  }

  // Hands a collected part's addresses to the callback, the lock let go meanwhile: no helper
  // touches the part any more. The list's memory goes back to the helpers: grown and present
  // already, where a fresh one would fault its pages in again one by one.
  void hand_over(size_t part, std::unique_lock<std::mutex> &lock) {
    Slot &handed = slot(part);
    std::string found = std::move(handed.found);
    const Part bounds = handed.part;
    handed.done = false;
    lock.unlock();
    count_ += hand_over_accepted(found.data(), found.size(), callback_, context_);
    report(bounds);
    found.clear();
    lock.lock();
    spare_.push_back(std::move(found));
  }

  void report(const Part &part) {
    if (progress_ && part.ends_chunk && part.end > kChunkProgressFrom) progress_(part.end, count_);
  }

  const int fd_;
  const uint64_t size_;
  const email_callback callback_;
  void *const context_;
  const progress_callback progress_;
  const std::atomic<int> *const stop_;
  const size_t chunk_window_;
  std::vector<Slot> ring_;          // parts claimed and not yet handed over, by part number
  std::vector<std::string> spare_;  // emptied lists, kept for their memory
  static constexpr size_t kListRoom = size_t{64} << 10;
  int count_ = 0;
  std::mutex mutex_;
  std::condition_variable claimable_;  // helpers: a part may be claimed, or the end
  std::condition_variable handed_;     // the calling thread: a part was collected
  uint64_t next_start_ = 0;            // where the next part to claim starts
  uint64_t chunk_end_ = 0;             // where the chunk of that part ends
  size_t chunks_begun_ = 0;
  size_t next_claimed_ = 0;
  size_t next_handed_ = 0;
  bool closing_ = false;
};

}  // namespace

int extract_emails_from_file_on_threads(int fd, uint64_t size, email_callback callback, void *context,
                                        progress_callback progress, const std::atomic<int> *stop_flag,
                                        int helpers) {
  ThreadedScan scan(fd, size, callback, context, progress, stop_flag, helpers);
  return scan.run(helpers);
}
