#include "Tarrow/Server/GuardedCopy.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <mutex>

#include <signal.h>

#include "Platform/SignalChain.h"

namespace GuardedCopy {

namespace {

// Where the fault of a guarded copy on this thread lands; null outside one.
thread_local sigjmp_buf* t_landing = nullptr;

struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* landing = t_landing) {
    t_landing = nullptr;
    siglongjmp(*landing, 1);
  }
  // Outside a guarded copy the fault is handled as it would have been
  // without this handler.
  Platform::SignalChain::HandOn(g_previous, signal, info, context);
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

bool Copy(void* to, const void* from, size_t size) {
  static std::once_flag installed;
  std::call_once(installed, Install);
  sigjmp_buf landing;
  // The mask is saved so that the jump out of the handler unblocks SIGBUS again.
  if (sigsetjmp(landing, 1) != 0) return false;
  t_landing = &landing;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_landing = nullptr;
  return true;
}

}  // namespace GuardedCopy
