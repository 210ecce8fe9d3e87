// The picture in a transition's "Transition to" parameter for one render,
// fetched as a bitmap or as a texture through the host's retrieval API. The
// caller shares the image with the host for as long as it keeps it.
#pragma once

#include <memory>

#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "Plugins/TransitionsFx/FxHostBase.h"

template <class Image>
using FxImageGetter = bool (FxParameterRetrievalAPI::*)(std::shared_ptr<Image>*, double*, double*,
                                                        const FxRenderInfo&, FxParameterId, double);

// Empty when the host has no retrieval API or the well is empty.
template <class Image>
std::shared_ptr<Image> TransitionToImage(FxAPIManager* apiManager, FxImageGetter<Image> get,
                                         const FxRenderInfo& renderInfo) {
  std::shared_ptr<Image> image;
  auto* read = FxAPIFor<FxParameterRetrievalAPI>(apiManager);
  double offsetX = 0, offsetY = 0;
  if (read == nullptr ||
      !(read->*get)(&image, &offsetX, &offsetY, renderInfo, g_nTransParamIdForFCPX, renderInfo.frame)) {
    image.reset();
  }
  return image;
}
