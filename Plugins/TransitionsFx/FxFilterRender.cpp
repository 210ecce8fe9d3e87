// CFxTransitionsHostBase: the FxFilter work of the filter classes (bitmaps
// go to the CPU path, textures to the OpenGL path) and the CPU render path.
#include <algorithm>

#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/FxVideoHost.h"
#include "Plugins/TransitionsFx/TransitionToImage.h"

namespace {

bool UsableInput(const FxBitmap& bitmap) {
  return bitmap.numActiveChannels() == 4 && (bitmap.depth() == 8 || bitmap.depth() == 32) &&
         bitmap.dataPtr() != nullptr;
}

// Cuts `in` to the middle of its extent when it is larger than `out` by at
// least two pixels (the filter's centring).
void Centre(FrameParams* in, const FrameParams& out) {
  const int across = (in->width - out.width) / 2;
  if (in->width - out.width >= 2) {
    in->buffer = static_cast<unsigned char*>(in->buffer) + static_cast<long long>(across) * in->depth;
    in->width -= 2 * across;
  }
  const int down = (in->height - out.height) / 2;
  if (in->height - out.height >= 2) {
    in->buffer = static_cast<unsigned char*>(in->buffer) + static_cast<long long>(down) * in->span;
    in->height -= 2 * down;
  }
}

void ShrinkTo(FrameParams* frame, int width, int height) {
  frame->width = width;
  frame->height = height;
}

}  // namespace

bool CFxTransitionsHostBase::FilterOutputSize(unsigned int* width, unsigned int* height, const FxImage* input) {
  if (width == nullptr || height == nullptr || input == nullptr) return false;
  *width = static_cast<unsigned int>(std::max(input->width(), 0));
  *height = static_cast<unsigned int>(std::max(input->height(), 0));
  return true;
}

bool CFxTransitionsHostBase::FilterFrameSetup(const FxRenderInfo& renderInfo, bool* hardware, bool* software) {
  if (hardware != nullptr) *hardware = canRenderHardware(renderInfo);
  if (software != nullptr) *software = canRenderSoftware(renderInfo);
  m_imageScale = {static_cast<float>(renderInfo.scaleX), static_cast<float>(renderInfo.scaleY)};
  return true;
}

bool CFxTransitionsHostBase::FilterRender(FxImage* output, const FxImage* input, const FxRenderInfo& renderInfo,
                                          bool transition) {
  if (output == nullptr || input == nullptr) return false;
  if (output->imageType() == kFxImageType_BITMAP && input->imageType() == kFxImageType_BITMAP) {
    return renderOutputUsingCPU(static_cast<FxBitmap*>(output), *static_cast<const FxBitmap*>(input), renderInfo,
                                transition);
  }
  if (output->imageType() == kFxImageType_TEXTURE && input->imageType() == kFxImageType_TEXTURE) {
    return renderOutputUsingGL(static_cast<FxTexture*>(output), *static_cast<const FxTexture*>(input), renderInfo,
                               transition);
  }
  return false;
}

bool CFxTransitionsHostBase::renderOutputUsingCPU(FxBitmap* output, const FxBitmap& input,
                                                  const FxRenderInfo& renderInfo, bool transition) {
  if (!UsableInput(input) || output->dataPtr() == nullptr) return false;
  IZoetra2* manager = Manager();
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (manager == nullptr || !effect) return false;
  if (ComSmartPtr<IEffectUniqueId> id = effect.Query<IEffectUniqueId>(IID_EffectUniqueId)) id->SetId(getUniqueEffectId());

  std::shared_ptr<FxBitmap> second;
  if (transition) second = TransitionToImage<FxBitmap>(m_apiManager, &FxParameterRetrievalAPI::getBitmap, renderInfo);
  if (second && !UsableInput(*second)) second.reset();

  FrameParams in = getFrameParamsFromBitmap(input, renderInfo);
  FrameParams out = getFrameParamsFromBitmap(*output, renderInfo);
  FrameParams in2{};
  if (!transition) Centre(&in, out);
  int width = std::min(in.width, out.width);
  int height = std::min(in.height, out.height);
  if (second) {
    in2 = getFrameParamsFromBitmap(*second, renderInfo);
    width = std::min(width, in2.width);
    height = std::min(height, in2.height);
    ShrinkTo(&in2, width, height);
  }
  ShrinkTo(&in, width, height);
  ShrinkTo(&out, width, height);

  ComSmartPtr<IFrameProcessor> processor(manager->GetFrameProcessor());
  if (!processor) return false;
  ComSmartPtr<IFrameProcessor3> processor3 = processor.Query<IFrameProcessor3>(IID_FrameProcessor3);
  prepareInput(&in, &input, processor.Get(), effect.Get());
  if (second) prepareInput(&in2, second.get(), processor.Get(), effect.Get());
  prepareOutput(&out, output, processor.Get(), effect.Get());
  RenderInfo info = getRenderInfoFromFx(renderInfo, output);

  ComSmartPtr<CFxVideoHost> host(new CFxVideoHost(effect.Get(), getHostInfo(), m_apiManager, renderInfo));
  host->UseDownscaledFields(m_bDownscaleFields);
  host->UseFlippedBitmaps(m_bFlipped);
  const uint32_t caps = effect->GetCaps();
  if ((caps & kEffectCapFieldAspect) != 0 && renderInfo.fieldOrder != kFxFieldOrder_PROGRESSIVE) {
    info.aspectRatio *= 0.5;
  }
  DumpFrameIfAsked("in", in, info.frameNumber);
  if (second) DumpFrameIfAsked("in2", in2, info.frameNumber);
  const bool result = effect->Render(host.Get(), &in, second ? &in2 : nullptr, &out, &info);
  DumpFrameIfAsked("out", out, info.frameNumber);
  fixAlphaPremultiplyForOutput(processor3.Get(), &out, caps, false);
  finalizeOutput(&out, output, processor.Get(), effect.Get());
  return result;
}
