// The readers' one way onto threads: every piece runs once whatever the thread count, piece 0 on the
// calling thread, the error the caller hears is the lowest failing piece's, and calls from several
// threads at once or from within a piece all finish.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/readers/reader_threads.h"

namespace {

// The most threads set for a test's span, the machine's count afterwards.
struct MostThreads {
  explicit MostThreads(unsigned n) { reader_threads::SetMost(n); }
  ~MostThreads() { reader_threads::SetMost(0); }
};

TEST(ReaderThreads, EveryPieceRunsOnceWithPieceZeroOnTheCallingThread) {
  for (const unsigned threads : {1u, 2u, 5u, 8u}) {
    MostThreads most(threads);
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(200)}) {
      for (int round = 0; round < 3; ++round) {
        std::vector<int> runs(count, 0);
        std::thread::id first;
        reader_threads::ParallelFor(count, [&](std::size_t k) {
          ++runs[k];
          if (k == 0) first = std::this_thread::get_id();
        });
        for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(runs[k], 1) << threads << " threads, piece " << k;
        if (count > 0) {
          EXPECT_EQ(first, std::this_thread::get_id()) << threads;
        }
      }
    }
  }
}

TEST(ReaderThreads, OnOneThreadThePiecesRunInOrderWithinTheCall) {
  MostThreads most(1);
  std::vector<std::size_t> order;
  std::vector<std::thread::id> ran;
  reader_threads::ParallelFor(5, [&](std::size_t k) {
    order.push_back(k);
    ran.push_back(std::this_thread::get_id());
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  for (const auto& id : ran) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(ReaderThreads, TheLowestFailingPiecesErrorIsThrown) {
  for (const unsigned threads : {1u, 2u, 8u}) {
    MostThreads most(threads);
    for (const std::size_t failing : {std::size_t(0), std::size_t(5)}) {
      std::atomic<int> done{0};
      try {
        reader_threads::ParallelFor(20, [&](std::size_t k) {
          if (k == failing || k == 11 || k == 19) throw std::runtime_error("piece " + std::to_string(k));
          ++done;
        });
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "piece " + std::to_string(failing)) << threads;
      }
      // With threads every piece has run (or thrown) by the time the error is heard; without, the
      // pieces stop at the first error.
      EXPECT_EQ(done, threads > 1 ? 17 : int(failing)) << threads << " threads, failing " << failing;
    }
    // The errors were given once: the next call starts afresh.
    EXPECT_NO_THROW(reader_threads::ParallelFor(4, [](std::size_t) {}));
  }
}

// Loads on several threads at once share the kept threads, and a piece may work in pieces itself:
// every piece runs once and every call returns.
TEST(ReaderThreads, CallsFromSeveralThreadsAtOnceAndFromWithinPiecesRunEveryPieceOnce) {
  MostThreads most(4);
  std::vector<std::thread> loads;
  std::atomic<int> wrong{0};
  for (int load = 0; load < 4; ++load)
    loads.emplace_back([&wrong, load] {
      for (int round = 0; round < 150; ++round) {
        const std::size_t outer = std::size_t((round + load) % 7), inner = std::size_t(round % 5);
        std::vector<std::vector<int>> runs(outer, std::vector<int>(inner, 0));
        reader_threads::ParallelFor(outer, [&](std::size_t k) {
          reader_threads::ParallelFor(inner, [&](std::size_t j) { ++runs[k][j]; });
        });
        for (const std::vector<int>& piece : runs)
          for (const int r : piece)
            if (r != 1) ++wrong;
      }
    });
  for (std::thread& t : loads) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
