// The host's services besides parameters: the effect's timing, undo groups
// and custom-view actions. Undo groups and actions are entered in the
// journal; a group that is started inside another, or ended without one, is
// refused. Borrows the journal.
#pragma once

#include "HostSDK/FxPlug/FxHostServicesAPI.h"
#include "Hosts/FxPlug/HostJournal.h"

namespace FxEmulation {

struct EffectTiming {
  double durationFrames = 101;
  double fpsNumerator = 30;
  double fpsDenominator = 1;
};

class ServiceAPIs final : public FxTimingAPI, public FxUndoAPI, public FxCustomParameterActionAPI {
 public:
  ServiceAPIs(HostJournal* journal, const EffectTiming& timing) : m_journal(journal), m_timing(timing) {}

  void SetCurrentTime(double time) { m_time = time; }
  bool InUndoGroup() const { return m_inUndoGroup; }
  bool InAction() const { return m_actionDepth > 0; }

  bool durationForEffect(const FxBaseEffect* effect, double* frames) override;
  bool timelineFpsNumeratorForEffect(const FxBaseEffect* effect, double* numerator) override;
  bool timelineFpsDenominatorForEffect(const FxBaseEffect* effect, double* denominator) override;

  bool startUndoGroup(const std::string& name) override;
  void endUndoGroup() override;

  void startAction(const void* sender) override;
  void endAction(const void* sender) override;
  double currentTime() override { return m_time; }

 private:
  bool Answer(double value, double* out);

  HostJournal* m_journal;
  EffectTiming m_timing;
  double m_time = 0;
  bool m_inUndoGroup = false;
  int m_actionDepth = 0;
};

}  // namespace FxEmulation
