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

  // With one worker every task runs on the submitting thread as it is submitted. With more, the
  // submitting thread is the last of them: where it would wait (max_pending tasks wait or run or
  // wait to be merged, or at the end) it runs the oldest waiting task itself. Its own work, a
  // walk, thus takes turns with tasks on one thread instead of being one thread more than there
  // are cores.
  OrderedWorkers(int workers, size_t max_pending, runner run, merger merge)
      : run_(std::move(run)), merge_(std::move(merge)), max_pending_(max_pending < 1 ? 1 : max_pending),
        own_worker_(workers - 1) {
    if (workers <= 1) return;
    for (int i = 0; i < own_worker_; ++i) threads_.emplace_back([this, i] { work(i); });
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
      if (!run_one(lock)) finished_.wait(lock);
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
        if (!run_one(lock)) finished_.wait(lock);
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
  // A task is kept until its result is merged, and ends on the submitting thread: memory is
  // then given back by the thread that took it, not taken away from under it by a worker.
  struct Done {
    Task task;
    Result result;
  };

  // Merges finished results while the next one in order is there; merging runs unlocked so the
  // workers go on meanwhile. Only the submitting thread merges, so nobody waits for a merge.
  void merge_ready(std::unique_lock<std::mutex> &lock) {
    for (auto found = done_.find(next_merged_); found != done_.end(); found = done_.find(next_merged_)) {
      Done done = std::move(found->second);
      done_.erase(found);
      lock.unlock();
      merge_(done.result);
      done = {};  // the task too ends here, on the thread that made it
      lock.lock();
      ++next_merged_;
    }
  }

  // Runs the oldest waiting task, if there is one, as worker; false when none waits. A task that
  // throws ends the program, on the submitting thread as on a worker's: its result would never
  // come, and finish() would wait for it for ever.
  bool run_one(std::unique_lock<std::mutex> &lock, int worker) noexcept {
    if (queue_.empty()) return false;
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Result result = run_(queued.task, worker);
    lock.lock();
    done_.emplace(queued.number, Done{std::move(queued.task), std::move(result)});
    return true;
  }
  bool run_one(std::unique_lock<std::mutex> &lock) noexcept { return run_one(lock, own_worker_); }

  void work(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (!run_one(lock, worker)) return;
      finished_.notify_one();  // the submitting thread, the only one that waits for results
    }
  }

  runner run_;
  merger merge_;
  size_t max_pending_;
  int own_worker_;  // the submitting thread's number as a worker
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  // Workers wait for a task; the submitting thread waits for a result (room, or the end).
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<Queued> queue_;
  std::map<size_t, Done> done_;
  size_t next_submitted_ = 0;
  size_t next_merged_ = 0;
  bool closing_ = false;
};
