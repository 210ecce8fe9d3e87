#include "Tools/ToolHost.h"

#include <cstdlib>
#include <limits>

namespace Tools {

namespace {

// Host capability bits this host reports: none of the editor hosts' bits apply.
constexpr uint32_t kToolHostCaps = 0;
constexpr int32_t kToolVersion = 1;

}  // namespace

ToolHost::ToolHost() {
  AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(static_cast<VideoHostGL*>(this)));
  AnswerInterface(IID_VideoHostGL, static_cast<IVideoHostGL*>(static_cast<VideoHostGL*>(this)));
  AnswerInterface(IID_MemoryAllocator, static_cast<IMemoryAllocator*>(this));
}

bool ToolHost::GetParam(unsigned int index, EffectParam* value, ParamType) {
  if (!value || index >= m_params.size()) return false;
  *value = m_params[index];
  return true;
}

bool ToolHost::SetParam(unsigned int, EffectParam*, bool) { return false; }

void* ToolHost::GetFrame(RenderInfo* when, FrameParams* frame) {
  if (!when || !frame || !m_frames) return nullptr;
  Picture* picture = m_frames->FrameAt(*when);
  if (!picture || picture->Empty()) return nullptr;
  *frame = picture->Frame();
  return picture;
}

bool ToolHost::ReleaseFrame(void* handle, FrameParams*) { return handle != nullptr; }

void ToolHost::OnCustomUIEvent(UICallbackParams*) {}

HostInfo ToolHost::GetHostInfo() { return HostInfo{kHostName, nullptr, kToolHostCaps, 0}; }

bool ToolHost::Allocate(void** block, unsigned long size) {
  if (!block) return false;
  *block = std::malloc(size ? size : 1);
  return *block != nullptr;
}

void ToolHost::Free(void* block) { std::free(block); }

bool ToolHost::AllocatePicture(unsigned char** pixels, int width, int height, int bytesPerPixel, int* rowBytes) {
  if (!pixels || !rowBytes || bytesPerPixel < 1 || bytesPerPixel > 16 || width <= 0 || height <= 0) return false;
  const long long multiple = (bytesPerPixel + 3) / 4 * 4;
  const long long row = (static_cast<long long>(width) * bytesPerPixel + multiple - 1) / multiple * multiple;
  if (row > std::numeric_limits<int>::max()) return false;
  void* block = std::malloc(static_cast<size_t>(row) * static_cast<size_t>(height));
  if (!block) return false;
  *pixels = static_cast<unsigned char*>(block);
  *rowBytes = static_cast<int>(row);
  return true;
}

void ToolHost::FreePicture(unsigned char* pixels) { std::free(pixels); }

HostInfoEx ToolHostInfoEx() {
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.name = ToolHost::kHostName;
  info.helpFile = nullptr;
  info.caps = kToolHostCaps;
  info.instanceID = 0;
  info.version = kToolVersion;
  info.revision = 0;
  info.build = -1;
  info.copyRight = nullptr;
  return info;
}

}  // namespace Tools
