#include "engine/core/readers/reader_jobs.h"

#include <memory>
#include <thread>
#include <utility>

namespace reader_jobs {

namespace {

// The threads the pools borrow: each waits for a loop to run (a pool's work, until that pool
// closes), runs it and waits again. None is ever stopped; the record is never freed, so a thread
// still waiting when the process ends touches nothing freed.
class Workers {
 public:
  static Workers& Get() {
    static Workers* const workers = new Workers();
    return *workers;
  }

  // Runs loop on a waiting thread, or on a new one when every thread is busy; false when no thread
  // can be had.
  bool Lend(std::function<void()> loop) {
    std::unique_lock<std::mutex> lock(mutex_);
    loops_.push_back(std::move(loop));
    if (waiting_ >= loops_.size()) {
      lock.unlock();
      wake_.notify_one();
      return true;
    }
    try {
      std::thread([this] { wait_for_loops(); }).detach();
    } catch (const std::exception&) {
      loops_.pop_back();
      return false;
    }
    return true;
  }

 private:
  void wait_for_loops() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++waiting_;
      wake_.wait(lock, [this] { return !loops_.empty(); });
      --waiting_;
      std::function<void()> loop = std::move(loops_.front());
      loops_.pop_front();
      lock.unlock();
      loop();
      loop = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> loops_;
  std::size_t waiting_ = 0;  // threads waiting for a loop
};

}  // namespace

Jobs::Jobs(std::size_t threads) : most_(threads > 1 ? threads - 1 : 0) {}

Jobs::~Jobs() {
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::future<void>& left : lent_) left.wait();
}

void Jobs::Add(std::function<void()> job) {
  if (most_ == 0) {
    job();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.push_back(std::move(job));
  ++added_;
  // One more thread while jobs wait beyond those the threads are free for.
  const std::size_t busy = taken_ - finished_;
  if (lent_.size() < most_ && waiting_.size() + busy > lent_.size()) {
    // The thread tells it has left through a promise of its own, whose shared state outlives the
    // pool if need be: the pool waits for it before its members go.
    auto left = std::make_shared<std::promise<void>>();
    lent_.push_back(left->get_future());
    if (!Workers::Get().Lend([this, left] {
          work();
          left->set_value();
        })) {
      lent_.pop_back();
      most_ = lent_.size();  // no more threads to be had: the others and Finish take the work
    }
  }
  lock.unlock();
  wake_.notify_one();
}

bool Jobs::take(std::unique_lock<std::mutex>&, std::function<void()>& job, std::size_t& number) {
  if (waiting_.empty()) return false;
  job = std::move(waiting_.front());
  waiting_.pop_front();
  number = taken_++;
  return true;
}

void Jobs::run(std::function<void()>& job, std::size_t number) {
  std::exception_ptr error;
  try {
    job();
  } catch (...) {
    error = std::current_exception();
  }
  job = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (error) {
    if (errors_.size() <= number) errors_.resize(number + 1);
    errors_[number] = error;
  }
  if (++finished_ == added_) done_.notify_all();
}

void Jobs::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    std::function<void()> job;
    std::size_t number = 0;
    if (!take(lock, job, number)) return;  // closing, nothing left
    lock.unlock();
    run(job, number);
    lock.lock();
  }
}

void Jobs::Drain() noexcept {
  try {
    Finish();
  } catch (...) {
    // Only the caller who asks for the results hears of their errors.
  }
}

void Jobs::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::function<void()> job;
  std::size_t number = 0;
  while (take(lock, job, number)) {
    lock.unlock();
    run(job, number);
    lock.lock();
  }
  done_.wait(lock, [this] { return finished_ == added_; });
  std::vector<std::exception_ptr> errors;
  errors.swap(errors_);
  lock.unlock();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace reader_jobs
