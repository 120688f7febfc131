// How many threads the text readers work a large file on, and the running of one piece of work a
// thread. A model comes out the same whatever the count; the count only changes how fast.
#pragma once

#include <cstddef>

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

// Runs work(k) for every k below count, k = 0 on this thread and the others on the threads of a
// load's pool when one is given, else of a pool of this call's own (up to count threads; this one
// alone when no thread can be had). The error of the lowest k is thrown here once all are done.
template <class Work>
void OnThreads(reader_jobs::Jobs* jobs, std::size_t count, const Work& work) {
  if (jobs) {
    jobs->Each(count, work);
    return;
  }
  reader_jobs::Jobs own(count);
  own.Each(count, work);
}

}  // namespace reader_threads
