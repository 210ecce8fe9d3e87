/*
 * Swapping the queue out first makes work posted during a turn wait for the next one.
 */
#include "Hosts/FxPlug/RunLoop.h"

namespace FxEmulation {

void RunLoop::RunOneTurn() {
  std::deque<std::function<void()>> turn;
  turn.swap(m_pending);
  for (std::function<void()>& work : turn) work();
}

}  // namespace FxEmulation
