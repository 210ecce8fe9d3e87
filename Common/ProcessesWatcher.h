#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Common {

// A vector with one extra operation: removing the first element equal to a value.
template <typename T>
class StdVectorEx : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  // Removes the first element equal to `value`, keeping the order of the rest.
  // Returns whether such an element was found.
  bool RemoveOne(const T& value) {
    auto it = std::find(this->begin(), this->end(), value);
    if (it == this->end()) return false;
    this->erase(it);
    return true;
  }
};

// Tells whether other processes are still alive.
//
// The two static functions test one process and name the caller. A watcher
// object keeps a list of process ids, tests them on a thread of its own every
// few seconds and calls its callback once for each process that has gone; the
// id leaves the list before the callback runs. The watcher owns its thread;
// the callback runs on that thread with no lock held, so it may change the
// list or the callback itself.
class ProcessesWatcher {
 public:
  using ProcessStoppedFunction = std::function<void(int)>;
  using ListLock = std::shared_ptr<std::lock_guard<std::mutex>>;

  // True when signal 0 can be sent to `pid` and it has not ended; any failure
  // (no such process, no permission) counts as not running, and so does a
  // process that has ended but is not reaped yet. Id 0 is the caller's own
  // process group.
  static bool isProcessRunning(int pid);
  static int getCurrentProcessID();

  ProcessesWatcher();
  ~ProcessesWatcher();
  ProcessesWatcher(const ProcessesWatcher&) = delete;
  ProcessesWatcher& operator=(const ProcessesWatcher&) = delete;

  // Adds `pid` unless it is already listed (then returns false). With a
  // callback set, starts the thread or wakes it so that it tests at once.
  bool addId(int pid);
  // Removes `pid`; returns whether it was listed. Stops the thread when the
  // list becomes empty.
  bool removeId(int pid);
  // Empties the list and stops the thread.
  void clear();
  std::vector<int> getPIDs() const;
  // Replaces the callback. An empty callback stops the thread; the first
  // non-empty one starts it when ids are listed.
  void setProcessStoppedFunction(ProcessStoppedFunction callback);
  // True while a watcher thread is meant to run.
  bool isWatching() const;

 private:
  // Each thread has its own stop flag, so that a thread left to finish on its
  // own (stopped from its callback) never runs on beside its successor.
  using StopFlag = std::shared_ptr<std::atomic<bool>>;

  bool start();  // false when a thread already runs
  void stop(ListLock& lock);
  void wakeUp();  // list mutex held
  void watchProcesses(StopFlag stopFlag);

  mutable std::mutex m_listMutex;
  std::condition_variable m_wakeUp;
  StdVectorEx<int> m_ids;
  ProcessStoppedFunction m_callback;
  bool m_wakeUpPending = false;  // guarded by the list mutex

  mutable std::mutex m_threadMutex;
  std::shared_ptr<std::thread> m_thread;
  std::atomic<bool> m_stopped{true};
  StopFlag m_threadStop;  // stop flag of the current thread
};

}  // namespace Common
