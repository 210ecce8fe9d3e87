#include "Common/ProcessesWatcher.h"

#include <chrono>
#include <fstream>
#include <string>

#include <signal.h>
#include <unistd.h>

namespace Common {

namespace {

// Whether `pid` has ended but is not reaped yet: its state in /proc/<pid>/stat,
// the field after the parenthesised name, is Z (zombie) or X (dead).
bool HasEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

}  // namespace

bool ProcessesWatcher::isProcessRunning(int pid) { return kill(pid, 0) != -1 && (pid <= 0 || !HasEnded(pid)); }

int ProcessesWatcher::getCurrentProcessID() { return static_cast<int>(getpid()); }

ProcessesWatcher::ProcessesWatcher() = default;

ProcessesWatcher::~ProcessesWatcher() { clear(); }

bool ProcessesWatcher::addId(int pid) {
  std::lock_guard<std::mutex> lock(m_listMutex);
  bool added = std::find(m_ids.begin(), m_ids.end(), pid) == m_ids.end();
  if (added) m_ids.push_back(pid);
  if (m_callback && !start()) wakeUp();
  return added;
}

bool ProcessesWatcher::removeId(int pid) {
  auto lock = std::make_shared<std::lock_guard<std::mutex>>(m_listMutex);
  bool removed = m_ids.RemoveOne(pid);
  if (removed && m_ids.empty()) stop(lock);
  return removed;
}

void ProcessesWatcher::clear() {
  auto lock = std::make_shared<std::lock_guard<std::mutex>>(m_listMutex);
  m_ids.clear();
  stop(lock);
}

std::vector<int> ProcessesWatcher::getPIDs() const {
  std::lock_guard<std::mutex> lock(m_listMutex);
  return m_ids;
}

void ProcessesWatcher::setProcessStoppedFunction(ProcessStoppedFunction callback) {
  auto lock = std::make_shared<std::lock_guard<std::mutex>>(m_listMutex);
  bool hadCallback = static_cast<bool>(m_callback);
  m_callback = std::move(callback);
  if (!m_callback) {
    stop(lock);
  } else if (!hadCallback) {
    if (!m_ids.empty()) start();
  } else {
    wakeUp();
  }
}

bool ProcessesWatcher::isWatching() const {
  std::lock_guard<std::mutex> guard(m_threadMutex);
  return m_thread && !m_stopped;
}

bool ProcessesWatcher::start() {
  std::lock_guard<std::mutex> guard(m_threadMutex);
  if (m_thread && !m_stopped) return false;
  m_stopped = false;
  m_threadStop = std::make_shared<std::atomic<bool>>(false);
  m_thread = std::make_shared<std::thread>(&ProcessesWatcher::watchProcesses, this, m_threadStop);
  return true;
}

// The caller holds the list mutex through `lock`; it is given up before the
// thread is joined, because the thread needs that mutex to finish its pass.
// The thread is joined outside the thread mutex too, so that a callback that
// stops the watcher while another thread is stopping it does not deadlock.
void ProcessesWatcher::stop(ListLock& lock) {
  std::shared_ptr<std::thread> thread;
  {
    std::lock_guard<std::mutex> guard(m_threadMutex);
    m_stopped = true;
    if (m_threadStop) *m_threadStop = true;
    m_threadStop.reset();
    thread = std::move(m_thread);
  }
  if (!thread) return;
  m_wakeUp.notify_all();
  lock.reset();
  if (thread->get_id() == std::this_thread::get_id()) {
    thread->detach();  // stopped from the callback: the thread ends by itself
  } else if (thread->joinable()) {
    thread->join();
  }
}

void ProcessesWatcher::wakeUp() {
  m_wakeUpPending = true;
  m_wakeUp.notify_all();
}

// Once its stop flag is set the thread touches no member again, so a thread
// detached from its own callback may outlive the watcher.
void ProcessesWatcher::watchProcesses(StopFlag stopFlag) {
  static constexpr auto waitFor = std::chrono::seconds(5);
  StdVectorEx<int> ids;
  while (!*stopFlag) {
    ProcessStoppedFunction callback;
    {
      std::unique_lock<std::mutex> lock(m_listMutex);
      m_wakeUp.wait_for(lock, waitFor, [&] { return m_wakeUpPending || *stopFlag; });
      if (*stopFlag) return;
      m_wakeUpPending = false;
      if (ids != m_ids) ids = m_ids;
      callback = m_callback;
    }
    if (!callback) continue;
    for (int id : ids) {
      if (*stopFlag) return;
      if (isProcessRunning(id)) continue;
      bool listed;
      {
        std::lock_guard<std::mutex> lock(m_listMutex);
        listed = m_ids.RemoveOne(id);
      }
      if (listed) callback(id);  // an id removed meanwhile is no longer wanted
    }
  }
}

}  // namespace Common
