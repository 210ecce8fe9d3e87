// The per-context locks under the resource manager: re-entry, refusal, and
// work that must be finished before the next holder gets the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Zoetra/GL/ContextLocks.h"

namespace ZoetraGL {
namespace {

Platform::GLContextRef Handle(int& tag) { return &tag; }

TEST(ContextLocksTest, ReleaseWorkIsDoneBeforeAWaiterGetsTheLock) {
  ContextLocks locks;
  int tag = 0;
  locks.Lock(Handle(tag));
  std::atomic<bool> released{false};
  std::atomic<bool> sawReleased{false};
  std::thread waiter([&] {
    locks.Lock(Handle(tag));
    sawReleased = released.load();
    locks.Unlock(Handle(tag));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the waiter block
  EXPECT_TRUE(locks.Unlock(Handle(tag), [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a slow release
    released = true;
  }));
  waiter.join();
  EXPECT_TRUE(sawReleased) << "the waiter got the lock before the holder had let go of the context";
}

TEST(ContextLocksTest, ReleaseWorkRunsOnlyOnTheLastLevel) {
  ContextLocks locks;
  int tag = 0;
  int runs = 0;
  locks.Lock(Handle(tag));
  locks.Lock(Handle(tag));
  EXPECT_FALSE(locks.Unlock(Handle(tag), [&] { ++runs; }));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(locks.IsHeldByCaller(Handle(tag)));
  EXPECT_TRUE(locks.Unlock(Handle(tag), [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(locks.IsHeldByCaller(Handle(tag)));
  EXPECT_FALSE(locks.Unlock(Handle(tag), [&] { ++runs; })) << "not held";
  EXPECT_EQ(runs, 1);
}

TEST(ContextLocksTest, TryLockRefusesOnlyWhileAnotherThreadHolds) {
  ContextLocks locks;
  int tag = 0;
  ASSERT_TRUE(locks.TryLock(Handle(tag)));
  ASSERT_TRUE(locks.TryLock(Handle(tag))) << "the holder enters again";
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = locks.TryLock(Handle(tag)); }).join();
  EXPECT_FALSE(otherGotIt);
  EXPECT_FALSE(locks.Unlock(Handle(tag)));
  EXPECT_TRUE(locks.Unlock(Handle(tag)));
  std::thread([&] {
    otherGotIt = locks.TryLock(Handle(tag));
    if (otherGotIt) locks.Unlock(Handle(tag));
  }).join();
  EXPECT_TRUE(otherGotIt);
}

}  // namespace
}  // namespace ZoetraGL
