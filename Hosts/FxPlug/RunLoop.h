// The host's main run loop: work a plug-in posts with a delay of 0 runs on
// a later turn, when the host drains the loop after the call that posted it.
#pragma once

#include <deque>
#include <functional>

#include "HostSDK/FxPlug/FxAPIManager.h"

namespace FxEmulation {

class RunLoop final : public NSRunLoop {
 public:
  void performAfterDelayZero(std::function<void()> work) override { m_pending.push_back(std::move(work)); }

  bool Empty() const { return m_pending.empty(); }
  // Runs the work posted before this turn; work it posts waits for the next turn.
  void RunOneTurn();
  // Forgets everything posted (before an instance goes away).
  void Clear() { m_pending.clear(); }

 private:
  std::deque<std::function<void()>> m_pending;
};

}  // namespace FxEmulation
