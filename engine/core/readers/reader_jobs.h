// Work a reader hands on while it goes on reading: each job runs once, on one of a few threads of
// the load's own or, when the load asks for its results first, on the loading thread. A job must
// touch nothing the loading thread or another job touches meanwhile (a finished surface's own
// arrays, say), so that its result is the same whichever thread runs it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace reader_jobs {

class Jobs {
 public:
  // Up to threads - 1 threads besides the loading one, started as jobs come; with threads below 2
  // every job runs at once within Add.
  explicit Jobs(std::size_t threads);
  // Waits for every job, as Drain.
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  void Add(std::function<void()> job);
  // Runs on this thread the jobs no thread has taken and waits for the others; then throws the
  // error of the first job added that failed, if any. Jobs may be added again afterwards.
  void Finish();
  // Finish, its error dropped: for a load that gives up for an error of its own.
  void Drain() noexcept;

 private:
  void work();
  // The next waiting job with its number, taken under the lock; false when none waits.
  bool take(std::unique_lock<std::mutex>& lock, std::function<void()>& job, std::size_t& number);
  void run(std::function<void()>& job, std::size_t number);

  std::size_t most_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> waiting_;
  std::size_t added_ = 0, taken_ = 0, finished_ = 0;
  bool closing_ = false;
  std::vector<std::exception_ptr> errors_;  // by job number, for those that failed
  std::vector<std::thread> threads_;
};

}  // namespace reader_jobs
