#include "Common/FaultGuard.h"

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <signal.h>

#include "Platform/SignalChain.h"

namespace FaultGuard {

namespace {

// The guard running on a thread: where its fault lands, and what it covers.
struct Guard {
  sigjmp_buf* landing = nullptr;
  Range ranges[2];
  int count = 0;
};

// The guard running on this thread; null outside one.
thread_local Guard* t_guard = nullptr;

struct sigaction g_previous {};

bool Covers(const Guard& guard, const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < guard.count; ++i) {
    const auto begin = reinterpret_cast<uintptr_t>(guard.ranges[i].begin);
    if (at >= begin && at - begin < guard.ranges[i].size) return true;
  }
  return false;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard* guard = t_guard;
  if (guard != nullptr && Covers(*guard, info->si_addr)) {
    t_guard = nullptr;
    siglongjmp(*guard->landing, 1);
  }
  // Any other bus error is handled as it would have been without this handler.
  Platform::SignalChain::HandOn(g_previous, signal, info, context);
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

bool RunGuarded(Guard* guard, void (*work)(void*), void* context) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  sigjmp_buf landing;
  Guard* const outer = t_guard;
  // The mask is saved so that the jump out of the handler unblocks SIGBUS again.
  if (sigsetjmp(landing, 1) != 0) {
    t_guard = outer;
    return false;
  }
  guard->landing = &landing;
  t_guard = guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  work(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_guard = outer;
  return true;
}

struct CopyWork {
  void* to;
  const void* from;
  size_t size;
};

struct FillWork {
  void* to;
  int value;
  size_t size;
};

}  // namespace

bool Run(Range guarded, void (*work)(void*), void* context) {
  Guard guard;
  guard.ranges[0] = guarded;
  guard.count = 1;
  return RunGuarded(&guard, work, context);
}

bool Copy(void* to, const void* from, size_t size) {
  Guard guard;
  guard.ranges[0] = Range{to, size};
  guard.ranges[1] = Range{from, size};
  guard.count = 2;
  CopyWork copy{to, from, size};
  return RunGuarded(
      &guard, [](void* work) {
        auto* copy = static_cast<CopyWork*>(work);
        std::memcpy(copy->to, copy->from, copy->size);
      },
      &copy);
}

bool Fill(void* to, int value, size_t size) {
  FillWork fill{to, value, size};
  return Run(
      Range{to, size},
      [](void* work) {
        auto* fill = static_cast<FillWork*>(work);
        std::memset(fill->to, fill->value, fill->size);
      },
      &fill);
}

}  // namespace FaultGuard
