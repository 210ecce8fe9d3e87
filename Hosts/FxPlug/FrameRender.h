// Rendering one frame of a filter class the way the editor does: the clip
// the filter is applied to is the input, the picture in its image parameter
// (when it has one) the second; the host asks for the output size, sets the
// frame up and asks for a render on the path the plug-in chose: OpenGL
// (textures in a GL context of the host's own, made for the frame) when the
// host offers it and the plug-in can, else the CPU (bitmaps, also when the
// plug-in would rather take textures the host does not offer). Every answer
// of the plug-in is checked: an output size other than the input's, a
// render answered NO, or a plug-in that renders neither way is a failure.
// A field of interlaced material, on the CPU of an editor that upscales
// fields, is handed over as its lines and shown line-doubled (FieldLines).
#pragma once

#include <optional>
#include <string>

#include "Hosts/FxPlug/HostPicture.h"
#include "Hosts/FxPlug/PlugInInstance.h"

namespace FxEmulation {

// Whether the editor stores images bottom row first (every one but Motion).
bool ImagesBottomFirst(Application application);

struct FrameRequest {
  double frame = 0;  // the host frame number of the effect
  int fieldOrder = kFxFieldOrder_PROGRESSIVE;
  bool offerGPU = false;  // the host renders with OpenGL when the plug-in can
  bool r4fl = false;      // float bitmaps in the R4FL layout (the host then offers no OpenGL)
};

// The layout of the images the editor hands over for `request`.
ImageLayout LayoutFor(Application application, const FrameRequest& request);

// The frame of an effect of `durationFrames` frames that has progress `progress` (0 to 1).
double FrameAtProgress(double progress, double durationFrames);

// `usedGPU` (may be null) tells which path rendered.
bool RenderFrame(PlugInInstance& instance, const HostPicture& input, const std::optional<HostPicture>& second,
                 const FrameRequest& request, HostPicture* output, std::string* error, bool* usedGPU = nullptr);

}  // namespace FxEmulation
