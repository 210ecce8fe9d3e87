// TransitionEffect: the one effect class of the library. Every transition is
// an instance of it over its table entry, which supplies the name, caps,
// parameters, presets, tool tips and the CPU and GPU code.
//
// The effect trusts nothing a host hands it: frame geometry, parameter values
// and frames at other times are checked before use, and a render that cannot
// be done answers false without touching the output.
#pragma once

#include <cstdint>

#include "Common/ComSupport.h"
#include "Effects/Transitions/TransitionTable.h"

namespace Transitions {

class TransitionEffect final : public ComObject<IVideoGPUEffect, IEffectUniqueId, IParamToolTip> {
 public:
  // The creator owns the one reference the new object starts with.
  explicit TransitionEffect(const TransitionInfo& info);

  // IVideoEffect
  const char* GetName() override;
  uint32_t GetCaps() override;
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override;
  bool Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out, RenderInfo* info) override;
  const char* EnumPreset(unsigned int index) override;
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override;

  // IVideoGPUEffect
  bool GetGPUCaps(IVideoHostGL* host, IGLContext* ctx, GPUCaps* caps, int size) override;
  bool RenderOnGPU(int pass, IVideoHostGL* host, IGLContext* ctx, TextureParams* in1, TextureParams* in2,
                   TextureParams* out, RenderInfo* info) override;

  // IEffectUniqueId
  void SetId(unsigned int id) override;
  unsigned int GetId() override;

  // IParamToolTip
  const char* EnumToolTip(unsigned int index) override;

 private:
  ~TransitionEffect() override;

  const TransitionInfo& m_info;
  unsigned int m_nUniqueId = 0;
};

// Effects of the library alive in the process (the library may unload at 0).
int LiveEffectCount();

// The per-render constants of `info`'s function: parameter values read from
// `host` (defaults where it has none or is null), progress and picture shape.
ShadeConstants MakeShadeConstants(const TransitionInfo& info, IVideoHost* host, const RenderInfo& render,
                                  int width, int height, bool flipped);

}  // namespace Transitions
