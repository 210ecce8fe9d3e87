#include "Hosts/FxPlug/FrameRender.h"

#include <cmath>
#include <type_traits>

#include "Hosts/FxPlug/FieldLines.h"
#include "Hosts/FxPlug/HostApplication.h"
#include "Hosts/FxPlug/HostTexture.h"

namespace FxEmulation {
namespace {

bool Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

const HostParam* ImageParameter(const PlugInInstance& instance) {
  for (const HostParam& param : instance.Parameters().All()) {
    if (param.kind == ParamKind::Image) return &param;
  }
  return nullptr;
}

// The pictures of one render as the editor hands them over: whole frames,
// or on the CPU of an editor that upscales fields, the field's lines packed
// into the rows the plug-in renders at half height.
struct FramePictures {
  HostPicture input;
  std::optional<HostPicture> second;
  int field = 3;  // the field packed (1 or 2), 3 for whole frames
};

FramePictures PicturesFor(const HostPicture& input, const std::optional<HostPicture>& second, int field,
                          bool bottomFirst) {
  if (field != 1 && field != 2) return FramePictures{input, second, 3};
  FramePictures pictures{PackedField(input, field, bottomFirst), std::nullopt, field};
  if (second) pictures.second = PackedField(*second, field, bottomFirst);
  return pictures;
}

}  // namespace

bool ImagesBottomFirst(Application application) { return application != Application::Motion; }

ImageLayout LayoutFor(Application application, const FrameRequest& request) {
  return ImageLayout{ImagesBottomFirst(application), request.r4fl};
}

double FrameAtProgress(double progress, double durationFrames) {
  return std::round(progress * (durationFrames - 1));
}

// Asks the plug-in to render `input` into a blank output of the same kind
// of image; the output's picture on success.
template <class Image>
bool RenderImages(FxFilter* filter, const HostPicture& input, ImageLayout layout, const FxRenderInfo& info,
                  HostPicture* output) {
  std::shared_ptr<Image> in = Image::Make(input, layout);
  // The editor works in premultiplied colour: it asks for its output so
  // (which the OpenGL path gives in any case) and reads it back straight.
  ImageLayout outLayout = layout;
  outLayout.premultiplied = true;
  std::shared_ptr<Image> out = Image::Make(BlankPicture(input.width, input.height, input.floating), outLayout);
  if (!in || !out) return false;
  if constexpr (std::is_same_v<Image, HostTexture>) {
    if (!out->DrawOnto()) return false;
  }
  if (!filter->renderOutput(out.get(), in.get(), info)) return false;
  *output = out->Read();
  return true;
}

bool RenderFrame(PlugInInstance& instance, const HostPicture& input, const std::optional<HostPicture>& second,
                 const FrameRequest& request, HostPicture* output, std::string* error, bool* usedGPU) {
  FxFilter* filter = instance.Effect()->asFilter();
  if (filter == nullptr) return Fail(error, "the class is not a filter");
  if (request.r4fl && request.offerGPU) return Fail(error, "R4FL is a bitmap layout: the host offers no OpenGL with it");
  if (request.r4fl && !input.floating) return Fail(error, "R4FL bitmaps hold float pictures");
  const Application application = instance.Config().application;
  const ImageLayout layout = LayoutFor(application, request);
  const HostParam* image = ImageParameter(instance);
  if (image == nullptr && second) return Fail(error, "the class has no image parameter for a second picture");
  HostGLContext* context = nullptr;
  if (request.offerGPU) {
    context = instance.GLContext();
    if (context == nullptr) return Fail(error, "no OpenGL context for the render");
  }
  FxRenderInfo info;
  info.frame = request.frame;
  info.fieldOrder = request.fieldOrder;
  info.scaleX = info.scaleY = 1;
  info.sharedContext = context ? context->Get() : nullptr;
  std::shared_ptr<HostBitmap> in = HostBitmap::Make(input, layout);
  unsigned int width = 0, height = 0;
  if (!filter->getOutputWidth(&width, &height, in.get(), info)) return Fail(error, "getOutputWidth answered NO");
  if (width != static_cast<unsigned int>(input.width) || height != static_cast<unsigned int>(input.height)) {
    return Fail(error, "the plug-in asked for an output of another size than its input");
  }
  bool hardware = false, software = false;
  // A host without OpenGL hands bitmaps to a plug-in that would rather take textures.
  if (!filter->frameSetup(info, in.get(), &hardware, &software) || !(software || hardware)) {
    return Fail(error, "the plug-in renders this frame on neither path");
  }
  const bool gpu = hardware && context;
  // Textures are always whole frames; bitmaps of a field are half height
  // where the editor upscales fields.
  const bool halfHeight = !gpu && DefaultAnswers(application).upscalesFields.value_or(false);
  const FramePictures pictures =
      PicturesFor(input, second, halfHeight ? FieldOfFrame(request.frame, request.fieldOrder) : 3, layout.bottomFirst);
  if (image != nullptr) instance.ParameterServices().SetImage(image->id, pictures.second, layout);
  const bool rendered = gpu ? RenderImages<HostTexture>(filter, pictures.input, layout, info, output)
                            : RenderImages<HostBitmap>(filter, pictures.input, layout, info, output);
  if (rendered && pictures.field != 3) *output = LineDoubledField(*output, layout.bottomFirst);
  filter->frameCleanup();
  instance.Settle();
  instance.Journal().Record("render frame " + std::to_string(static_cast<long long>(request.frame)) +
                            (gpu ? " on the GPU: " : ": ") + (rendered ? "YES" : "NO"));
  if (usedGPU != nullptr) *usedGPU = gpu;
  if (!rendered) return Fail(error, "renderOutput answered NO");
  return true;
}

}  // namespace FxEmulation
