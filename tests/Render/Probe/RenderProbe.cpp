// RenderProbe.bundle: an effect library of test effects that show, in the
// pixels they render, what the render server handed them.
//
//   0 "CPU only"       no GPU face; the server must refuse it
//   1 "Parameters"     fills the output with its parameter values and whether
//                      a second input came: B = pop-up, G = checkbox ? 200 : 100,
//                      R = slider x 100, A = second input ? 255 : 128
//   2 "Frame fetcher"  asks its host for a frame of the output's size and
//                      writes it into the output; kFetchFailed bytes when none came
//   3 "Host"           B = length of the host name, G = caps, R = instance id, A = 255
//   4 "GPU failure"    has a GPU face whose render always fails
//   5 "Input sizes"    B, G = width and height of the second input (0 without
//                      one), R = width of the first input, A = 255
#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Contract/EffectLibrary.h"
#include "tests/Render/Probe/ProbeIds.h"

namespace {

using namespace RenderProbe;

std::atomic<int> g_liveObjects{0};

const char* const kNames[kProbeCount] = {"CPU only", "Parameters", "Frame fetcher", "Host", "GPU failure",
                                         "Input sizes"};

// Writes `width` x `height` pixels of memory rows (`rowPixels` apart) into a texture.
void WriteTexture(const TextureParams& tex, int width, int height, const void* pixels, int rowPixels) {
  IGLTexture* texture = tex.texture;
  glBindTexture(texture->GetTarget(), texture->GetTextureName());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  glTexSubImage2D(texture->GetTarget(), 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(texture->GetTarget(), 0);
}

void FillTexture(const TextureParams& tex, const unsigned char pixel[4]) {
  std::vector<unsigned char> bytes(static_cast<size_t>(tex.width) * tex.height * 4);
  for (size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], pixel, 4);
  WriteTexture(tex, tex.width, tex.height, bytes.data(), tex.width);
}

class ProbeEffect final : public ComObject<IVideoGPUEffect, IEffectUniqueId> {
 public:
  explicit ProbeEffect(uint32_t id) : m_id(id) {
    ++g_liveObjects;
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    if (id != kCpuOnly) AnswerInterface(IID_VideoGPUEffect, static_cast<IVideoGPUEffect*>(this));
    AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
  }

  const char* GetName() override { return kNames[m_id]; }
  uint32_t GetCaps() override { return kEffectCapTransition; }

  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (m_id != kParameters || !setup) return false;
    switch (index) {
      case 0:
        setup->defaultValue = MakeSliderParam(0.25f);
        setup->minValue = 0.0f;
        setup->maxValue = 1.0f;
        std::strcpy(setup->name, "Slider");
        return true;
      case 1:
        setup->defaultValue = MakeIntParam(kParamPopup, 3);
        setup->itemCount = 5;
        std::strcpy(setup->name, "Pop-up");
        return true;
      case 2:
        setup->defaultValue = MakeCheckboxParam(true);
        std::strcpy(setup->name, "Checkbox");
        return true;
      case 3:
        setup->defaultValue = EffectParam{{}, kParamGroup};
        std::strcpy(setup->name, "Group");
        return true;
      default:
        return false;
    }
  }

  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams*, RenderInfo*) override { return true; }
  const char* EnumPreset(unsigned int) override { return nullptr; }
  bool EnumPresetData(unsigned int, unsigned int, EffectParam*) override { return false; }

  bool GetGPUCaps(IVideoHostGL*, IGLContext*, GPUCaps* caps, int size) override {
    if (!caps || size < static_cast<int>(sizeof(GPUCaps))) return false;
    caps->flags = kGPUCapsCanRenderGL;
    return true;
  }

  bool RenderOnGPU(int, IVideoHostGL* host, IGLContext*, TextureParams* in1, TextureParams* in2, TextureParams* out,
                   RenderInfo* info) override {
    if (!host || !out || !out->texture) return false;
    switch (m_id) {
      case kParameters:
        return RenderParameters(host, in2 != nullptr, *out);
      case kFrameFetcher:
        return RenderFetchedFrame(host, info, *out);
      case kHost:
        return RenderHost(host, *out);
      case kInputSizes:
        return RenderInputSizes(in1, in2, *out);
      default:
        return false;
    }
  }

  void SetId(unsigned int id) override { m_uniqueId = id; }
  unsigned int GetId() override { return m_uniqueId; }

 private:
  ~ProbeEffect() override { --g_liveObjects; }

  static bool RenderParameters(IVideoHostGL* host, bool hasSecond, const TextureParams& out) {
    EffectParam slider{}, popup{}, checkbox{};
    if (!host->GetParam(0, &slider, kParamSlider) || !host->GetParam(1, &popup, kParamPopup) ||
        !host->GetParam(2, &checkbox, kParamCheckbox)) {
      return false;
    }
    const unsigned char pixel[4] = {static_cast<unsigned char>(ParamInt(popup)),
                                    static_cast<unsigned char>(ParamBool(checkbox) ? 200 : 100),
                                    static_cast<unsigned char>(ParamFloat(slider) * 100.0f + 0.5f),
                                    static_cast<unsigned char>(hasSecond ? 255 : 128)};
    FillTexture(out, pixel);
    return true;
  }

  static bool RenderFetchedFrame(IVideoHostGL* host, RenderInfo* info, const TextureParams& out) {
    FrameParams frame{nullptr, out.width, out.height, out.width * 4, 4, 0, 0, kPixelFormatBGRA8, false, false};
    void* fetched = host->GetFrame(info, &frame);
    if (!fetched) {
      const unsigned char failed[4] = {kFetchFailed, kFetchFailed, kFetchFailed, kFetchFailed};
      FillTexture(out, failed);
      return true;
    }
    const int width = frame.width < out.width ? frame.width : out.width;
    const int height = frame.height < out.height ? frame.height : out.height;
    WriteTexture(out, width, height, frame.buffer, frame.span / 4);
    host->ReleaseFrame(fetched, &frame);
    return true;
  }

  static bool RenderHost(IVideoHostGL* host, const TextureParams& out) {
    HostInfo info = host->GetHostInfo();
    const unsigned char pixel[4] = {static_cast<unsigned char>(info.name ? std::strlen(info.name) : 0),
                                    static_cast<unsigned char>(info.caps), static_cast<unsigned char>(info.instanceID),
                                    255};
    FillTexture(out, pixel);
    return true;
  }

  static bool RenderInputSizes(const TextureParams* in1, const TextureParams* in2, const TextureParams& out) {
    const unsigned char pixel[4] = {static_cast<unsigned char>(in2 ? in2->width : 0),
                                    static_cast<unsigned char>(in2 ? in2->height : 0),
                                    static_cast<unsigned char>(in1 ? in1->width : 0), 255};
    FillTexture(out, pixel);
    return true;
  }

  uint32_t m_id;
  unsigned int m_uniqueId = 0;
};

IVideoEffect* CreateProbe(uint32_t id) {
  if (id >= kProbeCount) return nullptr;
  return static_cast<IVideoGPUEffect*>(new ProbeEffect(id));
}

bool CanUnload() { return g_liveObjects.load() == 0; }

const EffectLibraryDescriptor kDescriptor = {kEffectLibraryVersion, "RenderProbe", kProbeCount, CreateProbe,
                                             CanUnload};

}  // namespace

extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
  return &kDescriptor;
}
