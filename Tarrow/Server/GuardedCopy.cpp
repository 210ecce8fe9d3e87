#include "Tarrow/Server/GuardedCopy.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <mutex>

#include <signal.h>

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
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction != nullptr) g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(signal);
    return;
  }
  // The default action: returning runs the faulting access again, which now
  // ends the process with SIGBUS.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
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
