// CAEHost: the render core shared by every render command. It converts the
// channel order around the effect when the effect cannot take the host's
// A-first order, completes the second input, fills the RenderInfo, calls
// the effect and brings the output's alpha to straight.
#include <cstdlib>
#include <vector>

#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/EffectsLink.h"

IFrameProcessor* CAEHost::FrameProcessor() {
  if (!m_bFrameProcessorAsked) {
    m_bFrameProcessorAsked = true;
    ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
    if (manager) m_pFrameProcessor = manager->GetFrameProcessor();
  }
  return m_pFrameProcessor;
}

IFrameProcessor* CAEHost::GetFrameProcessor() {
  IFrameProcessor* processor = FrameProcessor();
  if (processor != nullptr) processor->AddRef();
  return processor;
}

bool CAEHost::IsEffectUsesTimeAccess() {
  return m_pEffect != nullptr && (m_pEffect->GetCaps() & kEffectCapUsesFrames) != 0;
}

void CAEHost::DoActualRender(FrameParams* in, FrameParams* in2, FrameParams* out) {
  if (m_pEffect == nullptr || in == nullptr || out == nullptr) return;
  ClearCachedData();
  void* face = nullptr;
  IEffectUniqueId* unique = nullptr;
  if (m_pEffect->QueryInterface(IID_EffectUniqueId, &face) == S_OK && face != nullptr) {
    unique = static_cast<IEffectUniqueId*>(face);
    // A missing handle suite must not throw through the render: the id is 0 then.
    try {
      unique->SetId(GetIDFormSequenceData());
    } catch (PF_Err) {
      unique->SetId(0);
    }
  }
  const uint32_t caps = m_pEffect->GetCaps();
  const bool eightBit = in->format == kPixelFormatARGB8 && (caps & kEffectCapARGB8) == 0;
  const bool floating = in->format == kPixelFormatARGB32 && (caps & kEffectCapARGB32) == 0;
  FrameParams convertedIn{};
  FrameParams convertedIn2{};
  FrameParams* effectIn = in;
  FrameParams* effectIn2 = in2;
  bool convertBack = false;
  if (eightBit || floating) {
    convertedIn = DuplicateFrame(*in, true);
    effectIn = &convertedIn;
    if (convertedIn.buffer != nullptr) {
      out->format = eightBit ? kPixelFormatBGRA8 : kPixelFormatBGRA32;
      convertBack = true;
    }
    if (in2 != nullptr) {
      // An empty second input stays empty (RenderCPU makes it transparent black).
      if (in2->buffer != nullptr) convertedIn2 = DuplicateFrame(*in2, true);
      effectIn2 = &convertedIn2;
    }
  }
  RenderCPU(m_pEffect, effectIn, effectIn2, out);
  if (convertBack) {
    IFrameProcessor* processor = FrameProcessor();
    if (processor != nullptr) processor->SwapChannelOrder(out, out);
    out->format = eightBit ? kPixelFormatARGB8 : kPixelFormatARGB32;
    ReleaseFrame(convertedIn);
  }
  if (convertedIn2.buffer != nullptr) ReleaseFrame(convertedIn2);
  if (unique != nullptr) unique->Release();
}

void CAEHost::RenderCPU(IVideoEffect* effect, FrameParams* in, FrameParams* in2, FrameParams* out) {
  RenderInfo info{};
  GetRenderInfo(info);
  FrameParams blank{};
  std::vector<unsigned char> blankPixels;
  if (in2 != nullptr && in2->buffer != nullptr) {
    if ((in2->format == kPixelFormatBGRA8 || in2->format == kPixelFormatBGRA32) &&
        bNeedSwapChannelsForSecondTransitionFrame) {
      SwapChannelsCPU(*in2);
    }
  } else if (in2 != nullptr) {
    // A second input without pixels: a transparent black frame of the first's size.
    blank = *in;
    blank.span = std::abs(in->span);
    blankPixels.assign(static_cast<size_t>(in->height > 0 ? in->height : 0) * static_cast<size_t>(blank.span), 0);
    blank.buffer = blankPixels.empty() ? nullptr : blankPixels.data();
    in2 = &blank;
  }
  effect->Render(this, in, in2, out, &info);
  FixAlpha(*out, effect->GetCaps(), false);
}

double CAEHost::GetRenderInfo(RenderInfo& info) {
  info = RenderInfo{};
  info.size = sizeof(RenderInfo);
  info.validFlags = kRenderInfoAll;
  info.field = kFieldWhole;
  info.aspectRatio = 1.0;
  info.scale = 1.0;
  if (m_pInData == nullptr) return info.aspectRatio;
  const PF_InData& in = *m_pInData;
  const double scale = static_cast<double>(in.time_scale);
  info.time = in.time_scale != 0 ? in.current_time / scale : in.current_time;
  info.duration = in.time_scale != 0 ? in.total_time / scale : in.total_time;
  info.progress = info.duration > 0 ? info.time / info.duration : 0.0;
  info.framesPerSec = in.time_step != 0 ? scale / in.time_step : 0.0;
  // Integer division of the 64-bit values: INT_MIN / -1 does not overflow.
  int64_t frame = in.time_step != 0 ? int64_t{in.current_time} / in.time_step : in.current_time;
  if (in.field != 0) frame /= 2;
  info.frameNumber = static_cast<int32_t>(frame);
  if (in.field != 0) info.field = static_cast<int16_t>(in.field);
  const PF_RationalScale& aspect = in.pixel_aspect_ratio;
  if (aspect.num != 0 && aspect.den != 0) info.aspectRatio = static_cast<double>(aspect.den) / aspect.num;
  return info.aspectRatio;
}

void CAEHost::FixAlpha(FrameParams& out, unsigned int caps, bool premultiplied) {
  IFrameProcessor* processor = FrameProcessor();
  if (processor == nullptr || out.buffer == nullptr) return;
  if ((caps & kEffectCapPremultOutput) != 0) {
    if (out.premultAlpha == premultiplied) return;
    if (out.premultAlpha) {
      void* face = nullptr;
      if (processor->QueryInterface(IID_FrameProcessor3, &face) != S_OK || face == nullptr) return;
      auto* third = static_cast<IFrameProcessor3*>(face);
      if (third->Unpremultiply(&out)) out.premultAlpha = false;
      third->Release();
    } else if (processor->Premultiply(&out)) {
      out.premultAlpha = true;
    }
  } else if (premultiplied && processor->Premultiply(&out)) {
    out.premultAlpha = true;
  }
}
