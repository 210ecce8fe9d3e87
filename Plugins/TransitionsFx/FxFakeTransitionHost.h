// FXFAKETRANSITIONHOST: a filter that renders a transition. The clip it is
// applied to is the first picture, the image the user drops on its
// "Transition to" parameter the second. Every per-effect class derives from it.
#pragma once

#include "Plugins/TransitionsFx/FxFilterHost.h"

class FXFAKETRANSITIONHOST : public CFxFilterClass<true> {
 public:
  bool init() override {
    if (!CFxTransitionsHostBase::init()) return false;
    enablePictureControl();
    return true;
  }
};
