// CFrameProcessor: the manager's CPU frame processor (IFrameProcessor,
// IFrameProcessor2 and IFrameProcessor3 on one object).
//
// A thin COM layer over FrameOps: every slot checks its pointers and hands
// the records to the matching frame operation. The object holds no state;
// whoever asks for it owns the one reference it starts with.
#pragma once

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Zoetra/ModuleObjects.h"

namespace Zoetra {

class CFrameProcessor final : public ComObject<IFrameProcessor3> {
 public:
  // A new processor with one reference owned by the caller.
  static IFrameProcessor3* Create() { return new CFrameProcessor(); }

  bool Copy(const FrameParams* src, FrameParams* dst) override;
  bool SwapChannelOrder(FrameParams* src, FrameParams* dst) override;
  bool FillChannel(FrameParams* frame, int channel, int value) override;
  bool PermuteChannels(FrameParams* frame, const int order[4]) override;
  bool Premultiply(FrameParams* frame) override;
  bool ConvertR4FLToARGB32(FrameParams* src, FrameParams* dst) override;
  bool ConvertARGB32ToR4FL(FrameParams* src, FrameParams* dst) override;
  // Float output step: gamma-2 colour back to linear (see FrameOps.h).
  bool FinishFloatOutput(FrameParams* frame) override;
  // Second float input step: linear colour to gamma 2.
  bool PrepareFloatInputSecondStep(FrameParams* frame) override;
  // First float input step: clean-up; the record receives the colour range
  // (Pixels::FloatFrameRange) when it is not null.
  bool PrepareFloatInputFirstStep(FrameParams* frame, FloatInputRecord* record) override;
  bool Unpremultiply(FrameParams* frame) override;

 private:
  CFrameProcessor();
  ~CFrameProcessor() override = default;

  LiveObjectToken m_live;
};

}  // namespace Zoetra
