// The row-parallel loop and the worker pool under it: every row is handed
// out exactly once in contiguous bands, large pictures really use more than
// one thread, and callers that meet in the pool (from other threads or from
// inside a band) neither wait for ever nor lose rows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Common/ParallelRows.h"

namespace {

// Counts how often each row of a picture is handed out, and checks each band.
class RowTally {
 public:
  explicit RowTally(int rows) : m_counts(static_cast<std::size_t>(rows > 0 ? rows : 0)) {}
  void Band(int begin, int end) {
    EXPECT_LT(begin, end);
    for (int row = begin; row < end; ++row) m_counts.at(static_cast<std::size_t>(row)).fetch_add(1);
  }
  bool EachRowOnce() const {
    for (const std::atomic<int>& count : m_counts)
      if (count.load() != 1) return false;
    return true;
  }

 private:
  std::vector<std::atomic<int>> m_counts;
};

struct Picture {
  int rows;
  std::size_t bytesPerRow;
};

class ParallelRowsShapes : public ::testing::TestWithParam<Picture> {};

TEST_P(ParallelRowsShapes, HandsOutEveryRowOnce) {
  RowTally tally(GetParam().rows);
  Common::ParallelRows(GetParam().rows, GetParam().bytesPerRow, [&](int begin, int end) { tally.Band(begin, end); });
  EXPECT_TRUE(tally.EachRowOnce());
}

INSTANTIATE_TEST_SUITE_P(Pictures, ParallelRowsShapes,
                         ::testing::Values(Picture{0, 4096}, Picture{1, 1 << 22}, Picture{3, 1 << 22},
                                           Picture{7, 1 << 20}, Picture{33, 64}, Picture{1080, 1920 * 4 * 3},
                                           Picture{1081, 1920 * 16 * 3}));

// A band of a large picture waits until a second thread has started a band
// too: with the work not split, it would wait until the deadline.
TEST(ParallelRows, LargePicturesUseMoreThanOneThread) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  std::mutex mutex;
  std::set<std::thread::id> threads;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto distinct = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return threads.size();
  };
  Common::ParallelRows(1080, 1920 * 4 * 3, [&](int, int) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    while (distinct() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  EXPECT_GE(distinct(), 2u);
}

// Several threads render at once, and each band starts a smaller job of its
// own: every job still covers its rows once and every call returns.
TEST(ParallelRows, ConcurrentAndNestedCallsCoverTheirRows) {
  constexpr int kCallers = 3, kRows = 720, kInnerRows = 64;
  std::vector<std::thread> callers;
  std::atomic<int> complete{0};
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&complete] {
      for (int round = 0; round < 20; ++round) {
        RowTally outer(kRows);
        std::atomic<int> innerFailures{0};
        Common::ParallelRows(kRows, 1 << 14, [&](int begin, int end) {
          outer.Band(begin, end);
          RowTally inner(kInnerRows);
          Common::ParallelRows(kInnerRows, 1 << 16, [&](int b, int e) { inner.Band(b, e); });
          if (!inner.EachRowOnce()) innerFailures.fetch_add(1);
        });
        if (outer.EachRowOnce() && innerFailures.load() == 0) complete.fetch_add(1);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(complete.load(), kCallers * 20);
}

// A pool of its own runs every piece once, job after job, and joins its workers when destroyed.
TEST(WorkerPool, RunsEveryPieceOfEveryJob) {
  Common::WorkerPool pool(3);
  for (int pieces : {0, 1, 2, 5, 64, 1000}) {
    std::vector<std::atomic<int>> counts(static_cast<std::size_t>(pieces));
    pool.Run(pieces, [&counts](int i) { counts[static_cast<std::size_t>(i)].fetch_add(1); });
    for (int i = 0; i < pieces; ++i) ASSERT_EQ(counts[static_cast<std::size_t>(i)].load(), 1) << pieces << " pieces";
  }
}

// A child forked after the pool started renders on its own thread and exits
// normally, running the pool's destructor without the parent's threads.
TEST(ParallelRows, ForkedChildRendersAndExits) {
  RowTally warm(1080);
  Common::ParallelRows(1080, 1920 * 4 * 3, [&](int begin, int end) { warm.Band(begin, end); });
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RowTally tally(1080);
    Common::ParallelRows(1080, 1920 * 4 * 3, [&](int begin, int end) { tally.Band(begin, end); });
    std::exit(tally.EachRowOnce() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
