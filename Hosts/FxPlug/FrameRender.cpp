#include "Hosts/FxPlug/FrameRender.h"

#include <cmath>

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

}  // namespace

bool ImagesBottomFirst(Application application) { return application != Application::Motion; }

double FrameAtProgress(double progress, double durationFrames) {
  return std::round(progress * (durationFrames - 1));
}

bool RenderFrame(PlugInInstance& instance, const HostPicture& input, const std::optional<HostPicture>& second,
                 const FrameRequest& request, HostPicture* output, std::string* error) {
  FxFilter* filter = instance.Effect()->asFilter();
  if (filter == nullptr) return Fail(error, "the class is not a filter");
  const bool bottomFirst = ImagesBottomFirst(instance.Config().application);
  if (const HostParam* image = ImageParameter(instance)) {
    instance.ParameterServices().SetImage(image->id, second, bottomFirst);
  } else if (second) {
    return Fail(error, "the class has no image parameter for a second picture");
  }
  FxRenderInfo info;
  info.frame = request.frame;
  info.fieldOrder = request.fieldOrder;
  info.scaleX = info.scaleY = 1;
  std::shared_ptr<HostBitmap> in = HostBitmap::Make(input, bottomFirst);
  unsigned int width = 0, height = 0;
  if (!filter->getOutputWidth(&width, &height, in.get(), info)) return Fail(error, "getOutputWidth answered NO");
  if (width != static_cast<unsigned int>(input.width) || height != static_cast<unsigned int>(input.height)) {
    return Fail(error, "the plug-in asked for an output of another size than its input");
  }
  bool hardware = false, software = false;
  if (!filter->frameSetup(info, in.get(), &hardware, &software) || !software) {
    return Fail(error, "the plug-in renders this frame on neither path the host offers");
  }
  std::shared_ptr<HostBitmap> out = HostBitmap::Make(BlankPicture(input.width, input.height, input.floating), bottomFirst);
  const bool rendered = filter->renderOutput(out.get(), in.get(), info);
  filter->frameCleanup();
  instance.Settle();
  instance.Journal().Record("render frame " + std::to_string(static_cast<long long>(request.frame)) + ": " +
                            (rendered ? "YES" : "NO"));
  if (!rendered) return Fail(error, "renderOutput answered NO");
  *output = out->Read();
  return true;
}

}  // namespace FxEmulation
