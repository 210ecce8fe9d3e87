#include "Common/ProcessesWatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/Support/ChildProcess.h"

using Common::ProcessesWatcher;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Records the ids the watcher reports and lets a test wait for them.
class Reports {
 public:
  ProcessesWatcher::ProcessStoppedFunction Callback() {
    return [this](int pid) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ids.push_back(pid);
      m_changed.notify_all();
    };
  }
  bool WaitForCount(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_ids.size() >= count; });
  }
  std::vector<int> ids() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ids;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int> m_ids;
};

// Runs `work` and aborts the test program when it has not finished in time:
// a deadlock would otherwise hang the suite.
void FinishesWithin(std::chrono::seconds limit, std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work, done] {
    work();
    done->set_value();
  }).detach();
  if (finished.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: the operation did not finish\n");
    std::abort();
  }
}

}  // namespace

TEST(StdVectorExTest, RemoveOneRemovesTheFirstMatchKeepingOrder) {
  Common::StdVectorEx<int> values{3, 1, 4, 1, 5};
  EXPECT_TRUE(values.RemoveOne(1));
  EXPECT_THAT(values, ElementsAre(3, 4, 1, 5));
  EXPECT_FALSE(values.RemoveOne(9));
  EXPECT_THAT(values, ElementsAre(3, 4, 1, 5));
}

TEST(ProcessesWatcherStaticTest, TellsRunningFromGoneProcesses) {
  EXPECT_TRUE(ProcessesWatcher::isProcessRunning(0));  // the caller's own process group
  EXPECT_TRUE(ProcessesWatcher::isProcessRunning(getpid()));
  EXPECT_FALSE(ProcessesWatcher::isProcessRunning(TestSupport::GoneProcessId()));
  EXPECT_EQ(ProcessesWatcher::getCurrentProcessID(), getpid());
}

TEST(ProcessesWatcherTest, ListKeepsOrderWithoutDuplicates) {
  ProcessesWatcher watcher;
  EXPECT_TRUE(watcher.addId(30));
  EXPECT_TRUE(watcher.addId(10));
  EXPECT_FALSE(watcher.addId(30));
  EXPECT_THAT(watcher.getPIDs(), ElementsAre(30, 10));
  EXPECT_FALSE(watcher.removeId(20));
  EXPECT_THAT(watcher.getPIDs(), ElementsAre(30, 10));
  EXPECT_TRUE(watcher.removeId(30));
  EXPECT_THAT(watcher.getPIDs(), ElementsAre(10));
  EXPECT_FALSE(watcher.isWatching());  // no callback, no thread
}

TEST(ProcessesWatcherTest, ThreadRunsOnlyWithCallbackAndIds) {
  ProcessesWatcher watcher;
  Reports reports;
  watcher.setProcessStoppedFunction(reports.Callback());
  EXPECT_FALSE(watcher.isWatching());  // nothing listed yet
  watcher.addId(getpid());
  EXPECT_TRUE(watcher.isWatching());
  watcher.setProcessStoppedFunction({});
  EXPECT_FALSE(watcher.isWatching());
  watcher.setProcessStoppedFunction(reports.Callback());  // ids are listed: starts again
  EXPECT_TRUE(watcher.isWatching());
  EXPECT_FALSE(watcher.removeId(12345678));
  EXPECT_TRUE(watcher.isWatching());
  EXPECT_TRUE(watcher.removeId(getpid()));  // the last one
  EXPECT_FALSE(watcher.isWatching());
  EXPECT_TRUE(reports.ids().empty());
}

// Adding an id that is already listed wakes the thread for an immediate pass,
// long before the periodic one.
TEST(ProcessesWatcherTest, GoneProcessIsReportedOnceAndUnlisted) {
  TestSupport::ChildProcess client = TestSupport::StartSleeper();
  ASSERT_TRUE(client.started());
  ProcessesWatcher watcher;
  Reports reports;
  watcher.setProcessStoppedFunction(reports.Callback());
  ASSERT_TRUE(watcher.addId(client.pid()));
  ASSERT_TRUE(watcher.addId(getpid()));
  client.Kill();

  EXPECT_FALSE(watcher.addId(client.pid()));
  ASSERT_TRUE(reports.WaitForCount(1, 3s));
  EXPECT_THAT(reports.ids(), ElementsAre(client.pid()));
  EXPECT_THAT(watcher.getPIDs(), ElementsAre(getpid()));

  // Another pass does not report it again.
  EXPECT_FALSE(watcher.addId(getpid()));
  EXPECT_FALSE(reports.WaitForCount(2, 500ms));
  EXPECT_THAT(reports.ids(), ElementsAre(client.pid()));
}

TEST(ProcessesWatcherTest, GoneProcessIsReportedByThePeriodicPass) {
  TestSupport::ChildProcess client = TestSupport::StartSleeper();
  ASSERT_TRUE(client.started());
  ProcessesWatcher watcher;
  Reports reports;
  watcher.setProcessStoppedFunction(reports.Callback());
  watcher.addId(client.pid());
  client.Kill();
  ASSERT_TRUE(reports.WaitForCount(1, 8s));
  EXPECT_THAT(reports.ids(), ElementsAre(client.pid()));
  EXPECT_TRUE(watcher.getPIDs().empty());
}

// The callback may stop the watcher, and the watcher may then be destroyed at
// once while its thread is still returning from the callback.
TEST(ProcessesWatcherTest, CallbackMayClearTheWatcher) {
  auto watcher = std::make_unique<ProcessesWatcher>();
  std::promise<void> reported;
  watcher->setProcessStoppedFunction([&](int) {
    watcher->clear();
    reported.set_value();
  });
  pid_t gone = TestSupport::GoneProcessId();
  watcher->addId(gone);
  watcher->addId(gone);  // wakes the thread
  ASSERT_EQ(reported.get_future().wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(watcher->isWatching());
  FinishesWithin(5s, [&] { watcher.reset(); });
}

// A callback that stops the watcher while another thread is stopping it too
// must not wait for the thread that waits for it.
TEST(ProcessesWatcherTest, StopFromCallbackDuringStopElsewhereDoesNotDeadlock) {
  ProcessesWatcher watcher;
  std::promise<void> entered;
  watcher.setProcessStoppedFunction([&](int) {
    entered.set_value();
    std::this_thread::sleep_for(300ms);  // the other thread is now stopping the watcher
    watcher.setProcessStoppedFunction({});
  });
  pid_t gone = TestSupport::GoneProcessId();
  watcher.addId(gone);
  watcher.addId(gone);
  ASSERT_EQ(entered.get_future().wait_for(3s), std::future_status::ready);
  FinishesWithin(5s, [&] { watcher.clear(); });
  EXPECT_FALSE(watcher.isWatching());
}
