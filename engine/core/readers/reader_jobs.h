// Work a reader hands on while it goes on reading: each job runs once, on one of a few threads lent
// to the load or, when the load asks for its results first, on the loading thread. The threads are
// kept for the process once started and lent to one pool at a time, so a load starts none of its
// own after the first. A job must
// touch nothing the loading thread or another job touches meanwhile (a finished surface's own
// arrays, say), so that its result is the same whichever thread runs it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace reader_jobs {

class Jobs {
 public:
  // Up to threads - 1 threads besides the loading one, lent as jobs come; with threads below 2
  // every job runs at once within Add.
  explicit Jobs(std::size_t threads);
  // Waits for every job, as Drain, and for the lent threads to have left the pool.
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  void Add(std::function<void()> job);
  // Runs work(k) for every k below count, k = 0 on this thread and the others as jobs, and waits
  // for all: the error of the lowest k that failed is thrown here once none runs (without further
  // threads the pieces run in order here and stop at the first error). Called only from the thread
  // that owns the pool, never from within one of its jobs, which would wait for itself.
  template <class Work>
  void Each(std::size_t count, const Work& work);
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
  std::vector<std::future<void>> lent_;  // one a lent thread, ready once it has left the pool
};

template <class Work>
void Jobs::Each(std::size_t count, const Work& work) {
  if (most_ == 0) {
    // No thread to hand on to: in order here, so the first error is the lowest k's as well.
    for (std::size_t k = 0; k < count; ++k) work(k);
    return;
  }
  for (std::size_t k = 1; k < count; ++k) Add([&work, k] { work(k); });
  try {
    if (count > 0) work(0);
  } catch (...) {
    Drain();
    throw;
  }
  Finish();
}

}  // namespace reader_jobs
