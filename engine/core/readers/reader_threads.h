// How many threads the text readers work a large file on, and the running of one piece of work a
// thread. A model comes out the same whatever the count; the count only changes how fast.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "engine/core/readers/reader_jobs.h"

namespace reader_threads {

// Files or texts this long or longer are worked on several threads.
constexpr std::size_t kFromBytes = std::size_t(4) << 20;

// The most threads a load works on (0, the start: as many as the machine runs at once).
void SetMost(unsigned count);
// The count set, or the machine's when none is (never below 1).
unsigned Most();
// How many threads work on a text of so many bytes: one below kFromBytes, else at most one a
// megabyte.
std::size_t For(std::size_t bytes);
// How many pieces a text of so many bytes is worked in on the threads For gives: one on one
// thread, else up to four a thread (none under a quarter megabyte), so that a thread held up
// leaves its share to the others.
std::size_t Pieces(std::size_t bytes);

// Runs work(k) for every k below count, k = 0 on this thread and the others each on a thread of
// its own (or on this one when no thread can be had). The error of the lowest k is thrown here
// once all are done.
template <class Work>
void OnThreads(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  std::size_t k = 1;
  try {
    pool.reserve(count);
    for (; k < count; ++k) pool.emplace_back(run, k);
  } catch (const std::exception&) {
    // The work without a thread is done below.
  }
  run(0);
  for (std::size_t rest = k; rest < count; ++rest) run(rest);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// The same on the threads of a load's pool when one is given.
template <class Work>
void OnThreads(reader_jobs::Jobs* jobs, std::size_t count, const Work& work) {
  if (jobs)
    jobs->Each(count, work);
  else
    OnThreads(count, work);
}

}  // namespace reader_threads
