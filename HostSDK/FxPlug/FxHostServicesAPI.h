// The host services besides parameters: timing, undo groups, and the
// bracket around changes a custom parameter view makes.
#pragma once

#include <string>

class FxBaseEffect;

// Timing of the effect in the host's timeline (frames).
class FxTimingAPI {
 public:
  static constexpr char kProtocolName[] = "FxTimingAPI";

  virtual ~FxTimingAPI() = default;
  virtual bool durationForEffect(const FxBaseEffect* effect, double* frames) = 0;
  virtual bool timelineFpsNumeratorForEffect(const FxBaseEffect* effect, double* numerator) = 0;
  virtual bool timelineFpsDenominatorForEffect(const FxBaseEffect* effect, double* denominator) = 0;
};

// Parameter changes made between startUndoGroup: and endUndoGroup become one
// undo step of that name. Groups do not nest.
class FxUndoAPI {
 public:
  static constexpr char kProtocolName[] = "FxUndoAPI";

  virtual ~FxUndoAPI() = default;
  virtual bool startUndoGroup(const std::string& name) = 0;
  virtual void endUndoGroup() = 0;
};

// A custom view's action changes parameters only between startAction: and
// endAction:, at the host's current time.
class FxCustomParameterActionAPI {
 public:
  static constexpr char kProtocolName[] = "FxCustomParameterActionAPI";

  virtual ~FxCustomParameterActionAPI() = default;
  virtual void startAction(const void* sender) = 0;
  virtual void endAction(const void* sender) = 0;
  virtual double currentTime() = 0;
};
