/*
 * Answers timing queries from a fixed EffectTiming copy and counts undo groups and actions,
 * entering each begin and end in the journal. Groups allow one level; actions nest to any depth.
 */
#include "Hosts/FxPlug/ServiceAPIs.h"

namespace FxEmulation {

// A null out pointer is the only way a timing query fails.
bool ServiceAPIs::Answer(double value, double* out) {
  if (out == nullptr) return false;
  *out = value;
  return true;
}

bool ServiceAPIs::durationForEffect(const FxBaseEffect*, double* frames) {
  return Answer(m_timing.durationFrames, frames);
}

bool ServiceAPIs::timelineFpsNumeratorForEffect(const FxBaseEffect*, double* numerator) {
  return Answer(m_timing.fpsNumerator, numerator);
}

bool ServiceAPIs::timelineFpsDenominatorForEffect(const FxBaseEffect*, double* denominator) {
  return Answer(m_timing.fpsDenominator, denominator);
}

bool ServiceAPIs::startUndoGroup(const std::string& name) {
  if (m_inUndoGroup) {
    m_journal->Refuse("undo group \"" + name + "\" started inside another");
    return false;
  }
  m_inUndoGroup = true;
  m_journal->Record("undo group \"" + name + "\" begins");
  return true;
}

void ServiceAPIs::endUndoGroup() {
  if (!m_inUndoGroup) {
    m_journal->Refuse("an undo group ended that was not started");
    return;
  }
  m_inUndoGroup = false;
  m_journal->Record("undo group ends");
}

// The sender is ignored; only the depth counts.
void ServiceAPIs::startAction(const void*) {
  ++m_actionDepth;
  m_journal->Record("action begins");
}

// An unmatched end is refused and leaves the depth at zero.
void ServiceAPIs::endAction(const void*) {
  if (m_actionDepth == 0) {
    m_journal->Refuse("an action ended that was not started");
    return;
  }
  --m_actionDepth;
  m_journal->Record("action ends");
}

}  // namespace FxEmulation
