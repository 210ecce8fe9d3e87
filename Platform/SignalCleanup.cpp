#include "Platform/SignalCleanup.h"

#include "Platform/SignalChain.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace Platform::SignalCleanup {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMostCleanups = 4;

std::atomic<Function> g_cleanups[kMostCleanups];
struct sigaction g_previous[kSignalCount];

int IndexOf(int signal) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) return i;
  }
  return -1;
}

void OnSignal(int signal, siginfo_t* info, void* context) {
  for (const std::atomic<Function>& cleanup : g_cleanups) {
    if (Function run = cleanup.load()) run(signal);
  }
  Platform::SignalChain::HandOn(g_previous[IndexOf(signal)], signal, info, context);
}

void Install() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The other two wait while a clean-up runs, so that it runs once.
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    g_previous[i] = current;
    sigaction(kSignals[i], &action, nullptr);
  }
}

}  // namespace

void Add(Function cleanup) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  static std::once_flag installed;
  for (std::atomic<Function>& slot : g_cleanups) {
    Function present = slot.load();
    if (present == cleanup) break;
    if (present == nullptr) {
      slot.store(cleanup);
      break;
    }
  }
  std::call_once(installed, Install);
}

}  // namespace Platform::SignalCleanup
