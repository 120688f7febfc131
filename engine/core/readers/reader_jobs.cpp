#include "engine/core/readers/reader_jobs.h"

#include <utility>

namespace reader_jobs {

Jobs::Jobs(std::size_t threads) : most_(threads > 1 ? threads - 1 : 0) {}

Jobs::~Jobs() {
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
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
  if (threads_.size() < most_ && waiting_.size() + busy > threads_.size()) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
      most_ = threads_.size();  // no more threads to be had: the others and Finish take the work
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
