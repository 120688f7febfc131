// The jobs a reader hands on: each runs once whatever the thread count, the loading thread takes
// those no thread has begun, and the error the caller hears is the first added job's.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/readers/reader_jobs.h"

namespace {

TEST(ReaderJobs, EveryJobRunsOnceAndIsDoneWhenFinishReturns) {
  for (std::size_t threads : {0u, 1u, 2u, 5u}) {
    reader_jobs::Jobs jobs(threads);
    for (int round = 0; round < 3; ++round) {
      std::vector<int> runs(200, 0);
      for (int& r : runs) jobs.Add([&r] { ++r; });
      jobs.Finish();
      for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << threads << " threads, job " << i;
    }
  }
}

TEST(ReaderJobs, WithoutFurtherThreadsAJobRunsWithinAdd) {
  reader_jobs::Jobs jobs(1);
  std::thread::id ran;
  jobs.Add([&] { ran = std::this_thread::get_id(); });
  EXPECT_EQ(ran, std::this_thread::get_id());
  EXPECT_THROW(jobs.Add([] { throw std::runtime_error("now"); }), std::runtime_error);
}

// The jobs wait behind one that holds the pool's only thread until the last of them has run:
// Finish runs them here.
TEST(ReaderJobs, FinishRunsTheWaitingJobsOnTheLoadingThread) {
  reader_jobs::Jobs jobs(2);
  std::atomic<bool> release{false}, held{false};
  jobs.Add([&] {
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  std::vector<std::thread::id> ran(3);
  for (std::size_t i = 0; i < ran.size(); ++i)
    jobs.Add([&, i] {
      ran[i] = std::this_thread::get_id();
      if (i + 1 == ran.size()) release = true;
    });
  jobs.Finish();
  for (const auto& id : ran) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(ReaderJobs, FinishThrowsTheFirstAddedJobsErrorAndDrainDropsIt) {
  for (std::size_t threads : {2u, 4u}) {
    reader_jobs::Jobs jobs(threads);
    std::atomic<int> done{0};
    for (int i = 0; i < 40; ++i)
      jobs.Add([&done, i] {
        if (i == 7 || i == 30) throw std::runtime_error("job " + std::to_string(i));
        ++done;
      });
    try {
      jobs.Finish();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job 7") << threads;
    }
    EXPECT_EQ(done, 38) << threads;
    // The errors were given once: the jobs go on afresh.
    jobs.Add([&done] { ++done; });
    EXPECT_NO_THROW(jobs.Finish());
    EXPECT_EQ(done, 39);
    jobs.Add([] { throw std::runtime_error("dropped"); });
    jobs.Drain();
    EXPECT_NO_THROW(jobs.Finish());
  }
}

// A step worked in pieces: every piece once, piece 0 on the calling thread, the lowest failing
// piece's error whatever the thread count, and the pool fit for the next step after.
TEST(ReaderJobs, EachRunsEveryPieceAndThrowsTheLowestFailingOnes) {
  for (std::size_t threads : {1u, 2u, 8u}) {
    reader_jobs::Jobs jobs(threads);
    for (int round = 0; round < 3; ++round) {
      std::vector<int> runs(37, 0);
      std::thread::id first;
      jobs.Each(runs.size(), [&](std::size_t k) {
        ++runs[k];
        if (k == 0) first = std::this_thread::get_id();
      });
      for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k], 1) << threads << " threads, piece " << k;
      EXPECT_EQ(first, std::this_thread::get_id()) << threads;
    }
    for (const std::size_t failing : {std::size_t(0), std::size_t(5)}) {
      std::atomic<int> done{0};
      try {
        jobs.Each(20, [&](std::size_t k) {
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
    EXPECT_NO_THROW(jobs.Each(4, [](std::size_t) {}));
  }
}

}  // namespace

// Pools made and dropped one after another on several loading threads at once borrow the same
// kept threads: every job runs once, a pool dropped before its lent thread came to it still ends,
// and a thread that left one pool works for the next.
TEST(ReaderJobs, PoolsMadeAndDroppedOnSeveralThreadsAtOnceRunEveryJobOnce) {
  std::vector<std::thread> loads;
  std::atomic<int> wrong{0};
  for (int load = 0; load < 4; ++load)
    loads.emplace_back([&wrong, load] {
      for (int round = 0; round < 150; ++round) {
        std::vector<int> runs(static_cast<std::size_t>(round % 7), 0);
        {
          reader_jobs::Jobs jobs(2 + static_cast<std::size_t>((round + load) % 4));
          for (int& r : runs) jobs.Add([&r] { ++r; });
          if (round % 3 == 0) jobs.Finish();
        }  // the others are drained by the pool going
        for (int r : runs)
          if (r != 1) ++wrong;
      }
    });
  for (std::thread& t : loads) t.join();
  EXPECT_EQ(wrong, 0);
}
