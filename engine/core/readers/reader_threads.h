// How many threads the text readers work a large file on, and the one way they do it: ParallelFor
// over a pool of threads kept for the process. A model comes out the same whatever the count; the
// count only changes how fast.
#pragma once

#include <cstddef>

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

namespace detail {
using PieceCall = void (*)(const void* work, std::size_t piece);
void run_pieces(std::size_t count, PieceCall call, const void* work);
}  // namespace detail

// Runs work(k) for every k below count and returns once all are done: k = 0 on this thread, the
// others taken in order by this thread and up to Most() - 1 of the kept pool's. The error of the
// lowest k that failed is thrown here (on one thread the pieces run in order and stop at the
// first error). A piece may call ParallelFor itself, and loads on several threads may call it at
// once: each call's own thread works its pieces, so none waits for a thread that is not working.
template <class Work>
void ParallelFor(std::size_t count, const Work& work) {
  detail::run_pieces(
      count, [](const void* w, std::size_t k) { (*static_cast<const Work*>(w))(k); }, &work);
}

}  // namespace reader_threads
