#pragma once
// Runs tasks on several worker threads and hands their results back in the order the tasks were
// submitted, so what a job writes does not depend on how many workers it had.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

template <typename Task, typename Result>
class OrderedWorkers {
 public:
  using runner = std::function<Result(Task &task, int worker)>;
  using merger = std::function<void(Result &result)>;

  // With one worker every task runs on the submitting thread as it is submitted. At most
  // max_pending tasks wait or run or wait to be merged at once: submit blocks past that.
  OrderedWorkers(int workers, size_t max_pending, runner run, merger merge)
      : run_(std::move(run)), merge_(std::move(merge)), max_pending_(max_pending < 1 ? 1 : max_pending) {
    if (workers <= 1) return;
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
  }
  ~OrderedWorkers() { finish(); }
  OrderedWorkers(const OrderedWorkers &) = delete;
  OrderedWorkers &operator=(const OrderedWorkers &) = delete;

  void submit(Task task) {
    if (threads_.empty()) {
      Result result = run_(task, 0);
      merge_(result);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      merge_ready(lock);
      if (next_submitted_ - next_merged_ < max_pending_) break;
      finished_.wait(lock);
    }
    queue_.push_back({next_submitted_++, std::move(task)});
    queued_.notify_one();
  }

  // Waits for every submitted task, merges the rest and ends the workers.
  void finish() {
    if (threads_.empty()) return;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        merge_ready(lock);
        if (next_merged_ == next_submitted_) break;
        finished_.wait(lock);
      }
      closing_ = true;
      queued_.notify_all();
    }
    for (std::thread &thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  struct Queued {
    size_t number;
    Task task;
  };

  // Merges finished results while the next one in order is there; merging runs unlocked so the
  // workers go on meanwhile. Only the submitting thread merges, so nobody waits for a merge.
  void merge_ready(std::unique_lock<std::mutex> &lock) {
    for (auto found = done_.find(next_merged_); found != done_.end(); found = done_.find(next_merged_)) {
      Result result = std::move(found->second);
      done_.erase(found);
      lock.unlock();
      merge_(result);
      lock.lock();
      ++next_merged_;
    }
  }

  void work(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Queued queued = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Result result = run_(queued.task, worker);
      lock.lock();
      done_.emplace(queued.number, std::move(result));
      finished_.notify_one();  // the submitting thread, the only one that waits for results
    }
  }

  runner run_;
  merger merge_;
  size_t max_pending_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  // Workers wait for a task; the submitting thread waits for a result (room, or the end).
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<Queued> queue_;
  std::map<size_t, Result> done_;
  size_t next_submitted_ = 0;
  size_t next_merged_ = 0;
  bool closing_ = false;
};
