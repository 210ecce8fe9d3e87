// WorkerPool: threads started once and kept, which run the pieces of one job
// at a time together with the thread that hands the job in.
//
// Run(pieces, fn) calls fn(i) once for each i in [0, pieces) and returns when
// every call is done. The calling thread and the workers each take the next
// piece as they finish one, so pieces of uneven cost even out. One job runs at
// a time: a caller that finds the pool busy (a job of another thread, or a
// call from inside a piece) runs all its pieces itself, so nothing ever waits
// on a job it is part of. fn must not throw.
//
// The pool owns its threads and joins them when destroyed. A process forked
// from one with the shared pool has no workers: its jobs run on the calling
// thread, and it leaves its copy of the pool (whose locks and thread handles
// belong to the parent) alone when it exits.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Common {

class WorkerPool {
 public:
  // Starts up to `workers` threads (fewer when the system refuses some).
  explicit WorkerPool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
      try {
        m_threads.emplace_back([this] { Serve(); });
      } catch (...) {
        break;
      }
    }
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool of this program (or shared object): one worker fewer than the
  // machine has cores, the caller being the last, and at most `maxThreads` in all.
  static WorkerPool& Shared(unsigned maxThreads) {
    struct Owner {
      WorkerPool* pool;
      pid_t process;
      ~Owner() {
        if (getpid() == process) delete pool;
      }
    };
    static Owner owner{new WorkerPool([maxThreads] {
                         const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
                         return std::min(cores, std::max(maxThreads, 1u)) - 1;
                       }()),
                       getpid()};
    return *owner.pool;
  }

  template <typename Fn>
  void Run(int pieces, Fn&& fn) {
    if (pieces <= 0) return;
    std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock() || m_threads.empty() || pieces == 1) {
      for (int i = 0; i < pieces; ++i) fn(i);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_call = [](void* context, int piece) { (*static_cast<Fn*>(context))(piece); };
      m_context = &fn;
      m_pieces = pieces;
      m_next.store(0, std::memory_order_relaxed);
      ++m_generation;
    }
    m_wake.notify_all();
    TakePieces(m_call, m_context, pieces);
    // Every piece is taken; the workers still in the job finish theirs.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_active == 0; });
    m_call = nullptr;
    m_context = nullptr;
  }

 private:
  using Call = void (*)(void* context, int piece);

  void TakePieces(Call call, void* context, int pieces) {
    for (int i = m_next.fetch_add(1); i < pieces; i = m_next.fetch_add(1)) call(context, i);
  }

  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
      if (!m_call) continue;  // the job finished before this worker woke
      const Call call = m_call;
      void* const context = m_context;
      const int pieces = m_pieces;
      ++m_active;
      lock.unlock();
      TakePieces(call, context, pieces);
      lock.lock();
      if (--m_active == 0) m_done.notify_one();
    }
  }

  std::mutex m_busy;  // held by the caller whose job runs
  std::mutex m_mutex;  // guards the job and the counts below
  std::condition_variable m_wake;
  std::condition_variable m_done;
  Call m_call = nullptr;  // the job being run; null between jobs
  void* m_context = nullptr;
  int m_pieces = 0;
  std::atomic<int> m_next{0};  // the next piece to take
  int m_active = 0;            // workers inside the job
  uint64_t m_generation = 0;   // counts the jobs handed in
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace Common
