// CFxTransitionsHostBase: the render-time records made from the host's
// images and render information, and the pixel-format and alpha steps
// around an effect's CPU render (done by the plug-in manager's frame
// processor).
#include <cmath>
#include <cstring>

#include "HostSDK/FxPlug/FxHostServicesAPI.h"
#include "Plugins/TransitionsFx/FxHostBase.h"

namespace {

bool FirstField(double frame) { return frame - std::floor(frame) < 0.1; }

bool DeepBitmap(const FxBitmap& bitmap) { return bitmap.depth() > 8; }

}  // namespace

short CFxTransitionsHostBase::getField(const FxRenderInfo& renderInfo) {
  const int order = renderInfo.fieldOrder;
  if (order != kFxFieldOrder_UPPER_FIRST && order != kFxFieldOrder_LOWER_FIRST) return kFieldWhole;
  const bool upperFirst = order == kFxFieldOrder_UPPER_FIRST;
  return FirstField(renderInfo.frame) == upperFirst ? kFieldUpper : kFieldLower;
}

Float32Point CFxTransitionsHostBase::getImageScalingFrom(const FxImage*, const FxRenderInfo& renderInfo) {
  Float32Point scale{static_cast<float>(renderInfo.scaleX), static_cast<float>(renderInfo.scaleY)};
  if (getField(renderInfo) != kFieldWhole) scale.y *= 0.5f;
  return scale;
}

RenderInfo CFxTransitionsHostBase::getRenderInfoFromFx(const FxRenderInfo& renderInfo, const FxImage* output) {
  double numerator = 0, denominator = 1, duration = 0;
  if (auto* timing = FxAPIFor<FxTimingAPI>(m_apiManager)) {
    timing->timelineFpsNumeratorForEffect(this, &numerator);
    timing->timelineFpsDenominatorForEffect(this, &denominator);
    timing->durationForEffect(this, &duration);
  }
  const double frame = std::floor(renderInfo.frame);
  const double fps = denominator != 0 ? numerator / denominator : 0;
  RenderInfo info{};
  info.size = sizeof info;
  info.validFlags = kRenderInfoAll;
  // An effect of one frame (or none) has no second frame to divide by: it stays at its start.
  info.progress = duration > 1 ? frame / (duration - 1) : 0.0;
  info.time = fps > 0 ? frame / fps : 0.0;
  info.duration = fps > 0 ? duration / fps : 0.0;
  info.framesPerSec = fps;
  info.frameNumber = static_cast<int32_t>(info.time * fps + 0.5);
  info.scale = 1.0;
  info.field = getField(renderInfo);
  const Float32Point scale = getImageScalingFrom(output, renderInfo);
  info.aspectRatio = scale.y != 0 ? static_cast<double>(scale.x) / scale.y : 1.0;
  return info;
}

RenderInfo CFxTransitionsHostBase::getRenderInfoFromFx(const FxRenderInfo& renderInfo, const FxImage* output,
                                                       float timeFraction) {
  RenderInfo info = getRenderInfoFromFx(renderInfo, output);
  info.progress = timeFraction;
  return info;
}

FrameParams CFxTransitionsHostBase::getFrameParamsFromBitmap(const FxBitmap& bitmap, const FxRenderInfo& renderInfo) {
  FrameParams frame{};
  frame.buffer = bitmap.dataPtr();
  frame.width = bitmap.width();
  frame.height = bitmap.height();
  frame.span = bitmap.rowBytes();
  frame.depth = bitmap.bytes() * 4;
  frame.format = DeepBitmap(bitmap) ? kPixelFormatARGB32 : kPixelFormatARGB8;
  if (m_bDownscaleFields && getField(renderInfo) != kFieldWhole) frame.height = static_cast<int32_t>(frame.height * 0.5);
  frame.flipped = m_bFlipped;
  frame.premultAlpha = false;
  return frame;
}

bool CFxTransitionsHostBase::prepareInput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor,
                                          IVideoEffect* effect) {
  if (frame == nullptr || bitmap == nullptr || processor == nullptr || effect == nullptr) return false;
  bool result = false;
  const bool r4fl = bitmap->pixelFormat() == kFxPixelFormat_R4FL;
  if (r4fl) {
    result = processor->ConvertR4FLToARGB32(frame, frame);
    frame->format = kPixelFormatARGB32;
  }
  const uint32_t caps = effect->GetCaps();
  if ((frame->format == kPixelFormatARGB8 && (caps & kEffectCapARGB8) == 0) ||
      (frame->format == kPixelFormatARGB32 && (caps & kEffectCapARGB32) == 0)) {
    result = processor->SwapChannelOrder(frame, frame);
    frame->format = frame->format == kPixelFormatARGB8 ? kPixelFormatBGRA8 : kPixelFormatBGRA32;
  }
  if (!m_bHostIsFcp7 && !r4fl && IsFloatFormat(frame->format)) {
    FloatInputRecord record{};
    processor->PrepareFloatInputFirstStep(frame, &record);
    result = processor->PrepareFloatInputSecondStep(frame);
  }
  return result;
}

bool CFxTransitionsHostBase::prepareOutput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor,
                                           IVideoEffect* effect) {
  if (frame == nullptr || bitmap == nullptr || processor == nullptr || effect == nullptr) return false;
  const uint32_t caps = effect->GetCaps();
  if (frame->format == kPixelFormatARGB8 && (caps & kEffectCapARGB8) == 0) frame->format = kPixelFormatBGRA8;
  if (frame->format == kPixelFormatARGB32 && (caps & kEffectCapARGB32) == 0) frame->format = kPixelFormatBGRA32;
  return true;
}

bool CFxTransitionsHostBase::finalizeOutput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor,
                                            IVideoEffect* effect) {
  if (frame == nullptr || bitmap == nullptr || processor == nullptr || effect == nullptr) return false;
  if (frame->format == kPixelFormatBGRA8 || frame->format == kPixelFormatBGRA32) {
    processor->SwapChannelOrder(frame, frame);
    frame->format = frame->format == kPixelFormatBGRA8 ? kPixelFormatARGB8 : kPixelFormatARGB32;
  }
  const uint32_t caps = effect->GetCaps();
  if (bitmap->isPremultiplied() && (caps & kEffectCapAlpha) != 0) processor->Premultiply(frame);
  const bool r4fl = bitmap->pixelFormat() == kFxPixelFormat_R4FL;
  if (r4fl && frame->format == kPixelFormatARGB32) processor->ConvertARGB32ToR4FL(frame, frame);
  const bool result = cleanAlpha(frame, processor, effect);
  if (!m_bHostIsFcp7 && !r4fl && IsFloatFormat(frame->format)) processor->FinishFloatOutput(frame);
  return result;
}

bool CFxTransitionsHostBase::cleanAlpha(FrameParams* frame, IFrameProcessor* processor, IVideoEffect* effect) {
  if (frame == nullptr || processor == nullptr || effect == nullptr || frame->buffer == nullptr) return false;
  if ((effect->GetCaps() & kEffectCapAlpha) != 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(frame->buffer);
  const bool twoPixels = static_cast<long long>(frame->width) * frame->height * frame->depth > 4;
  if (bytes[0] == 0xFF || (twoPixels && bytes[4] == 0xFF)) return false;
  const int channel = IsAlphaFirstFormat(frame->format) ? 0 : 3;
  return processor->FillChannel(frame, channel, 255);
}

void CFxTransitionsHostBase::fixAlphaPremultiplyForOutput(IFrameProcessor3* processor, FrameParams* frame,
                                                          uint32_t caps, bool premul) {
  if (processor == nullptr || frame == nullptr || frame->buffer == nullptr) return;
  if ((caps & kEffectCapPremultOutput) == 0) {
    if (premul) processor->Premultiply(frame);
    return;
  }
  if (frame->premultAlpha == premul) return;
  if (frame->premultAlpha) {
    processor->Unpremultiply(frame);
  } else {
    processor->Premultiply(frame);
  }
}
