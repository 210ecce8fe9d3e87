// ToolHost: the command-line program as an effect host. It answers the
// effect's calls during a render: parameter values from the command line
// (GetParam), frames at other times from the inputs (GetFrame, through a
// FrameSource), its own host description, a memory allocator, and the GL
// services of VideoHostGL when a GL resource manager is set.
//
// Reference-counted like every host object; created with one reference owned
// by its creator. One render thread uses it at a time, but the out-of-process
// proxy may call GetParam and GetFrame from its own threads while that render
// waits, so the values and the frame source are only read during a render.
#pragma once

#include <vector>

#include "Common/ComSupport.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Tools/Picture.h"

namespace Tools {

// Where a host finds frames at other times than the one being rendered.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The first input at the time `when` names (frame number or time); null
  // when there is none. The picture stays valid until the render ends.
  virtual Picture* FrameAt(const RenderInfo& when) = 0;
};

class ToolHost final : public ComObject<VideoHostGL, IMemoryAllocator> {
 public:
  // The name effects see in GetHostInfo and the manager in SetHostInformation.
  static constexpr char kHostName[] = "Corvane transitions";

  ToolHost();

  // The values GetParam answers, one per parameter index.
  void SetParams(std::vector<EffectParam> values) { m_params = std::move(values); }
  // The source of GetFrame (not owned; null answers no frames).
  void SetFrameSource(FrameSource* source) { m_frames = source; }

  // IVideoHost
  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override;
  bool SetParam(unsigned int index, EffectParam* value, bool flag) override;
  void* GetFrame(RenderInfo* when, FrameParams* frame) override;
  bool ReleaseFrame(void* handle, FrameParams* frame) override;
  void OnCustomUIEvent(UICallbackParams* event) override;
  HostInfo GetHostInfo() override;

  // IMemoryAllocator
  bool Allocate(void** block, unsigned long size) override;
  void Free(void* block) override;
  bool AllocatePicture(unsigned char** pixels, int width, int height, int bytesPerPixel, int* rowBytes) override;
  void FreePicture(unsigned char* pixels) override;

 private:
  ~ToolHost() override = default;

  std::vector<EffectParam> m_params;
  FrameSource* m_frames = nullptr;
};

// The host description sent to the plug-in manager (SetHostInformation).
HostInfoEx ToolHostInfoEx();

}  // namespace Tools
