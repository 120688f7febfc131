#include "engine/core/readers/reader_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace reader_threads {

namespace {

std::atomic<unsigned> g_most{0};

// One ParallelFor call: its pieces are taken in order, by its own thread and by the pool's threads
// that join it while it waits for helpers.
struct Run {
  Run(detail::PieceCall c, const void* w, std::size_t n) : call(c), work(w), count(n), errors(n) {}

  detail::PieceCall call;
  const void* work;
  std::size_t count;
  std::atomic<std::size_t> next{1};  // piece 0 is the calling thread's
  std::vector<std::exception_ptr> errors;  // by piece; each written by the thread that ran it
  std::size_t wanted = 0;  // pool threads that may still join, under the pool's mutex
  std::size_t joined = 0;  // pool threads working on it, under the pool's mutex

  void take_pieces() {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        call(work, k);
      } catch (...) {
        errors[k] = std::current_exception();
      }
    }
  }
};

// The threads kept for the process, one fewer than the machine runs at once, started with the
// first call that wants them. None is ever stopped; the record is never freed, so a thread still
// waiting when the process ends touches nothing freed.
class Pool {
 public:
  static Pool& Get() {
    static Pool* const pool = new Pool();
    return *pool;
  }

  // Offers the run to up to helpers threads; Withdraw takes the offer back once the run's own
  // thread has no piece left to take.
  void Offer(Run& run, std::size_t helpers) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      start_threads();
      run.wanted = std::min(helpers, threads_);
      if (run.wanted == 0) return;
      open_.push_back(&run);
    }
    for (std::size_t i = 0; i < run.wanted; ++i) wake_.notify_one();
  }

  // Waits until no pool thread works on the run any more.
  void Withdraw(Run& run) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto at = std::find(open_.begin(), open_.end(), &run);
    if (at != open_.end()) open_.erase(at);
    left_.wait(lock, [&] { return run.joined == 0; });
  }

 private:
  void start_threads() {
    if (started_) return;
    started_ = true;
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < machine; ++i) {
      try {
        std::thread([this] { serve(); }).detach();
        ++threads_;
      } catch (const std::exception&) {
        break;  // fewer threads: the calling threads take the rest of the work
      }
    }
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !open_.empty(); });
      Run& run = *open_.front();
      if (--run.wanted == 0) open_.pop_front();
      ++run.joined;
      lock.unlock();
      run.take_pieces();
      lock.lock();
      if (--run.joined == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, left_;
  std::deque<Run*> open_;  // runs that still take helpers, oldest first
  std::size_t threads_ = 0;
  bool started_ = false;
};

}  // namespace

void SetMost(unsigned count) { g_most.store(count, std::memory_order_relaxed); }

unsigned Most() {
  const unsigned set = g_most.load(std::memory_order_relaxed);
  return set != 0 ? set : std::max(1u, std::thread::hardware_concurrency());
}

std::size_t For(std::size_t bytes) {
  if (bytes < kFromBytes) return 1;
  return std::min<std::size_t>(Most(), bytes >> 20);
}

std::size_t Pieces(std::size_t bytes) {
  const std::size_t threads = For(bytes);
  if (threads <= 1) return 1;
  return std::max(threads, std::min(threads * 4, bytes >> 18));
}

namespace detail {

void run_pieces(std::size_t count, PieceCall call, const void* work) {
  const std::size_t threads = std::min<std::size_t>(Most(), count);
  if (threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) call(work, k);
    return;
  }
  Run run(call, work, count);
  Pool& pool = Pool::Get();
  pool.Offer(run, threads - 1);
  try {
    call(work, 0);
  } catch (...) {
    run.errors[0] = std::current_exception();
  }
  run.take_pieces();
  pool.Withdraw(run);
  for (const std::exception_ptr& e : run.errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace detail

}  // namespace reader_threads
