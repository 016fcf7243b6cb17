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

// What a helper found in one chunk, in order: each address and its terminating zero.
int collect(const char *address, void *context) {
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
  set_email_receiver(collect, &collector);
  return true;
}();

// Chunks are claimed in order by every thread. The calling thread hands over what was found
// strictly in chunk order: a chunk it claims when all before it are handed over it scans
// straight into the callback; any other chunk is collected first and handed over when its
// turn comes. Helpers claim no chunk more than a window ahead of the next one to hand over.
class ThreadedScan {
 public:
  ThreadedScan(int fd, uint64_t size, email_callback callback, void *context, progress_callback progress,
               const std::atomic<int> *stop, int helpers)
      : fd_(fd), callback_(callback), context_(context), progress_(progress), stop_(stop),
        window_(size_t(helpers) + 2) {
    for (uint64_t start = 0; start < size;) {
      const uint64_t end = file_chunk_end(fd, start, size);
      if (end <= start) break;
      chunks_.push_back({start, end});
      start = end;
    }
    found_.resize(chunks_.size());
    done_.assign(chunks_.size(), false);
  }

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
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      closing_ = true;
    }
    claimable_.notify_all();
    for (std::thread &thread : threads) thread.join();
    // Stopped: what the helpers finished is handed over all the same, in order.
    for (; next_handed_ < chunks_.size(); ++next_handed_)
      if (done_[next_handed_]) hand_over(next_handed_);
    return count_;
  }

 private:
  struct Chunk {
    uint64_t start, end;
  };

  bool stopping() const { return stop_ && stop_->load(std::memory_order_relaxed) != 0; }

  // The calling thread: scans, and hands over in order.
  void lead() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_handed_ < chunks_.size()) {
      if (done_[next_handed_]) {
        const size_t chunk = next_handed_;
        lock.unlock();
        hand_over(chunk);
        lock.lock();
        ++next_handed_;
        claimable_.notify_all();
        continue;
      }
      if (stopping()) return;
      if (next_claimed_ < chunks_.size() && next_claimed_ < next_handed_ + window_) {
        const size_t chunk = next_claimed_++;
        lock.unlock();
        if (chunk == next_handed_) {
          // Nothing before it waits: straight into the callback, and handed over.
          count_ += scan_file_chunk(fd_, chunks_[chunk].start, chunks_[chunk].end, callback_, context_, stop_);
          report(chunk);
          lock.lock();
          ++next_handed_;
          claimable_.notify_all();
        } else {
          collect_chunk(chunk);
          lock.lock();
        }
        continue;
      }
      handed_.wait(lock);  // a helper's chunk comes next, or the window is full
    }
  }

  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      claimable_.wait(lock, [this] {
        return closing_ || next_claimed_ >= chunks_.size() || next_claimed_ < next_handed_ + window_;
      });
      if (closing_ || next_claimed_ >= chunks_.size() || stopping()) return;
      const size_t chunk = next_claimed_++;
      lock.unlock();
      collect_chunk(chunk);
      lock.lock();
    }
  }

  // Scans a chunk into its own list; the lock is not held.
  void collect_chunk(size_t chunk) {
    std::string found;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      if (!spare_.empty()) {
        found = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (found.capacity() < kListRoom) {
      // Room for a chunk of prose's addresses at once, present at once: grown step by step, the
      // list would copy itself and fault its pages in one by one.
      found.reserve(kListRoom);
      prefault_pages(found.data(), found.capacity());
    }
    scan_file_chunk(fd_, chunks_[chunk].start, chunks_[chunk].end, collect, &found, stop_);
    const std::lock_guard<std::mutex> hold(mutex_);
    found_[chunk] = std::move(found);
    done_[chunk] = true;
    handed_.notify_one();
  }

  // Hands a collected chunk's addresses to the callback; the lock is not held, and the chunk
  // is no longer touched by any helper. The list's memory goes back to the helpers: grown and
  // present already, where a fresh one would fault its pages in again one by one.
  void hand_over(size_t chunk) {
    std::string found = std::move(found_[chunk]);
    count_ += hand_over_accepted(found.data(), found.size(), callback_, context_);
    report(chunk);
    found.clear();
    const std::lock_guard<std::mutex> hold(mutex_);
    spare_.push_back(std::move(found));
  }

  void report(size_t chunk) {
    if (progress_ && chunks_[chunk].end > kChunkProgressFrom) progress_(chunks_[chunk].end, count_);
  }

  const int fd_;
  const email_callback callback_;
  void *const context_;
  const progress_callback progress_;
  const std::atomic<int> *const stop_;
  const size_t window_;
  std::vector<Chunk> chunks_;
  std::vector<std::string> found_;
  std::vector<std::string> spare_;  // emptied lists, kept for their memory
  static constexpr size_t kListRoom = size_t{256} << 10;
  std::vector<bool> done_;
  int count_ = 0;
  std::mutex mutex_;
  std::condition_variable claimable_;  // helpers: a chunk may be claimed, or the end
  std::condition_variable handed_;     // the calling thread: a chunk was collected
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
