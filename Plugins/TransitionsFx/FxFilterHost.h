// The FxPlug filter classes. CFxFilterClass holds their FxFilter side; a
// transition takes its second picture from "Transition to" and is never
// centred, a filter centres a larger input on its output.
//
// CFxTransitionsFilterHost: a one-input filter. It keeps the base class's
// hooks (no effect of its own), so it serves as the base of one-input effect
// classes.
#pragma once

#include "Plugins/TransitionsFx/FxHostBase.h"

template <bool kTransition>
class CFxFilterClass : public CFxTransitionsHostBase, public FxFilter {
 public:
  FxFilter* asFilter() override { return this; }
  bool getOutputWidth(unsigned int* width, unsigned int* height, const FxImage* input, const FxRenderInfo&) override {
    return FilterOutputSize(width, height, input);
  }
  bool frameSetup(const FxRenderInfo& renderInfo, const FxImage*, bool* hardware, bool* software) override {
    return FilterFrameSetup(renderInfo, hardware, software);
  }
  bool renderOutput(FxImage* output, const FxImage* input, const FxRenderInfo& renderInfo) override {
    return FilterRender(output, input, renderInfo, kTransition);
  }
  bool frameCleanup() override { return true; }
};

class CFxTransitionsFilterHost : public CFxFilterClass<false> {};
