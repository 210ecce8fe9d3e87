// The effect's description (name, caps, parameters, presets, tool tips) and
// its CPU render. The GPU render is in TransitionEffectGpu.cpp.
#include "Effects/Transitions/TransitionEffect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/Transitions/HostFrames.h"

namespace Transitions {
namespace {

std::atomic<int> g_liveEffects{0};

void CopyText(char* dst, std::size_t size, const char* src) {
  std::memset(dst, 0, size);
  if (src) std::strncpy(dst, src, size - 1);
}

// When the output's memory overlaps an input's, the input is copied first so
// that no pixel is read after it has been overwritten.
void SeparateFromOutput(FrameView& input, const FrameView& out, int depth, std::vector<uint8_t>& store) {
  if (input.Empty()) return;
  const uint8_t *inFirst, *inLast, *outFirst, *outLast;
  FrameExtent(input, depth, &inFirst, &inLast);
  FrameExtent(out, depth, &outFirst, &outLast);
  if (inLast <= outFirst || outLast <= inFirst) return;
  const std::size_t rowBytes = static_cast<std::size_t>(input.width) * depth;
  store.resize(rowBytes * input.height);
  for (int y = 0; y < input.height; ++y)
    std::memcpy(store.data() + rowBytes * y, input.PictureRow(y), rowBytes);
  input.base = store.data();
  input.span = static_cast<std::ptrdiff_t>(rowBytes);
  input.flipped = false;
}

}  // namespace

int LiveEffectCount() { return g_liveEffects.load(); }

ShadeConstants MakeShadeConstants(const TransitionInfo& info, IVideoHost* host, const RenderInfo& render, int width,
                                  int height, bool flipped) {
  ShadeConstants k;
  k.progress = Clamp(static_cast<float>(render.progress), 0.0f, 1.0f);
  k.size = {static_cast<float>(width), static_cast<float>(height)};
  float pixelAspect = 1.0f;
  if ((render.validFlags & kRenderInfoAspectRatio) && std::isfinite(render.aspectRatio) && render.aspectRatio > 0.0)
    pixelAspect = static_cast<float>(render.aspectRatio);
  k.aspect = k.size.x / k.size.y * pixelAspect;

  const std::span<const ParamSpec> params = info.definition.params;
  for (unsigned int i = 0; i < params.size(); ++i) {
    const ParamSpec& spec = params[i];
    EffectParam value = EncodeParam(spec, spec.value);
    EffectParam fromHost{};
    if (host && spec.type != kParamGroup && host->GetParam(i, &fromHost, spec.type)) value = fromHost;
    DecodeParam(spec, value, flipped, &k.prm[FirstSlot(params, i)]);
  }
  return k;
}

TransitionEffect::TransitionEffect(const TransitionInfo& info) : m_info(info) {
  AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
  AnswerInterface(IID_VideoGPUEffect, static_cast<IVideoGPUEffect*>(this));
  AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
  AnswerInterface(IID_ParamToolTip, static_cast<IParamToolTip*>(this));
  g_liveEffects.fetch_add(1);
}

TransitionEffect::~TransitionEffect() { g_liveEffects.fetch_sub(1); }

const char* TransitionEffect::GetName() { return m_info.name; }

uint32_t TransitionEffect::GetCaps() { return m_info.caps; }

bool TransitionEffect::EnumParam(unsigned int index, EffectParamSetup* setup) {
  if (!setup || index >= m_info.definition.params.size()) return false;
  const ParamSpec& spec = m_info.definition.params[index];
  std::memset(setup, 0, sizeof *setup);
  setup->defaultValue = EncodeParam(spec, spec.value);
  switch (spec.type) {
    case kParamSlider:
      setup->minValue = spec.minValue;
      setup->maxValue = spec.maxValue;
      setup->isAngle = spec.isAngle;
      break;
    case kParamPopup:
      setup->itemCount = spec.itemCount;
      for (int i = 0; i < spec.itemCount; ++i) CopyText(setup->items[i], kPopupItemSize, spec.items[i]);
      break;
    case kParamGroup:
      setup->groupEnd = spec.groupEnd;
      break;
    default:
      break;
  }
  CopyText(setup->name, sizeof setup->name, spec.name);
  return true;
}

const char* TransitionEffect::EnumPreset(unsigned int index) {
  return index < m_info.definition.presets.size() ? m_info.definition.presets[index].name : nullptr;
}

bool TransitionEffect::EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) {
  if (!value || preset >= m_info.definition.presets.size() || param >= m_info.definition.params.size()) return false;
  const ParamSpec& spec = m_info.definition.params[param];
  *value = EncodeParam(spec, PresetOrDefault(spec, m_info.definition.presets[preset]));
  return true;
}

void TransitionEffect::SetId(unsigned int id) { m_nUniqueId = id; }

unsigned int TransitionEffect::GetId() { return m_nUniqueId; }

const char* TransitionEffect::EnumToolTip(unsigned int index) {
  return index < m_info.definition.params.size() ? m_info.definition.params[index].toolTip : nullptr;
}

bool TransitionEffect::Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out,
                              RenderInfo* info) {
  if (!in1 || !out || !info) return false;
  CpuJob job;
  job.format = out->format;
  if (!MakeFrameView(*out, &job.out) || !MakeFrameView(*in1, &job.a) || in1->format != out->format) return false;
  const bool hasB = in2 && in2->buffer;
  if (hasB && (!MakeFrameView(*in2, &job.b) || in2->format != out->format)) return false;

  job.k = MakeShadeConstants(m_info, host, *info, out->width, out->height, out->flipped);
  job.k.hasB = hasB;

  HostFrames extra(host);
  if (m_info.definition.code.requestFrames) {
    const FrameRequest request = m_info.definition.code.requestFrames(job.k.prm);
    for (int i = 0; i < request.count && i < kMaxExtraFrames; ++i) {
      const FrameParams* frame = extra.Fetch(*info, request.offsets[i], *in1);
      job.k.hasExtra[i] = frame && MakeFrameView(*frame, &job.extra[i]);
    }
  }

  const int depth = PixelFormatDepth(job.format);
  std::vector<uint8_t> copies[2 + kMaxExtraFrames];
  SeparateFromOutput(job.a, job.out, depth, copies[0]);
  SeparateFromOutput(job.b, job.out, depth, copies[1]);
  for (int i = 0; i < kMaxExtraFrames; ++i) SeparateFromOutput(job.extra[i], job.out, depth, copies[2 + i]);

  if (!m_info.definition.code.renderCpu(job)) return false;
  if (m_info.caps & kEffectCapPremultOutput) out->premultAlpha = in1->premultAlpha;
  return true;
}

}  // namespace Transitions
