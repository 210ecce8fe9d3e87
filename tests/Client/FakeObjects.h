// Small stand-ins for an editor's host and an effect, for the client tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"

namespace ClientTest {

// A picture in memory: BGRA8 pixels whose bytes follow (x, y, seed).
struct TestFrame {
  TestFrame(int width, int height, uint8_t seed = 0, bool bottomUp = false)
      : pixels(static_cast<size_t>(width) * height * 4) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width * 4; ++x) pixels[static_cast<size_t>(y) * width * 4 + x] = Byte(x, y, seed);
    }
    frame = FrameParams{pixels.data(), width, height, width * 4, 4, 0, 0, kPixelFormatBGRA8, false, false};
    if (bottomUp) {
      // The same rows viewed from the last one backward: row 0 is at the end.
      frame.buffer = pixels.data() + static_cast<size_t>(height - 1) * width * 4;
      frame.span = -width * 4;
    }
  }
  static uint8_t Byte(int x, int y, uint8_t seed) { return static_cast<uint8_t>(x * 7 + y * 13 + seed); }

  std::vector<uint8_t> pixels;
  FrameParams frame;
};

// An editor's host: parameter values by index and one frame it hands out.
class FakeHost final : public ComObject<IVideoHost> {
 public:
  FakeHost() { AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this)); }

  bool GetParam(unsigned int index, EffectParam* value, ParamType) override {
    auto found = params.find(index);
    if (found == params.end()) return false;
    *value = found->second;
    return true;
  }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  void* GetFrame(RenderInfo* when, FrameParams* frame) override {
    ++frameRequests;
    askedAt = *when;
    if (!given) return nullptr;
    *frame = given->frame;
    return this;
  }
  bool ReleaseFrame(void* handle, FrameParams*) override {
    if (handle == this) ++releases;
    return true;
  }
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override { return HostInfo{"Fake", nullptr, 0, 0}; }

  std::map<unsigned int, EffectParam> params;
  TestFrame* given = nullptr;
  std::atomic<int> frameRequests{0};
  std::atomic<int> releases{0};
  RenderInfo askedAt{};
};

// An effect with a list of parameters, optionally with a unique id and tool
// tips; its in-process Render fills the output with one byte value.
class FakeEffect final : public ComObject<IVideoEffect, IEffectUniqueId, IParamToolTip> {
 public:
  explicit FakeEffect(bool extraFaces) {
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    if (extraFaces) {
      AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
      AnswerInterface(IID_ParamToolTip, static_cast<IParamToolTip*>(this));
    }
  }

  const char* GetName() override { return "Fake"; }
  uint32_t GetCaps() override { return kEffectCapTransition; }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (index >= types.size()) return false;
    setup->defaultValue.type = types[index];
    return true;
  }
  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams* out, RenderInfo*) override {
    ++renders;
    for (int y = 0; y < out->height; ++y) {
      std::memset(static_cast<uint8_t*>(out->buffer) + static_cast<std::ptrdiff_t>(y) * out->span, fill,
                  static_cast<size_t>(out->width) * out->depth);
    }
    return true;
  }
  const char* EnumPreset(unsigned int index) override { return index == 0 ? "Preset" : nullptr; }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override {
    return preset == 0 && param == 0 && value;
  }
  void SetId(unsigned int value) override { id = value; }
  unsigned int GetId() override { return id; }
  const char* EnumToolTip(unsigned int index) override { return index == 0 ? "Tip" : nullptr; }

  std::vector<uint32_t> types;
  unsigned int id = 0;
  uint8_t fill = 0x5A;
  std::atomic<int> renders{0};
};

inline EffectParam MakeParam(int64_t value, ParamType type) {
  EffectParam param{};
  std::memcpy(param.data, &value, sizeof value);
  param.type = type;
  return param;
}

}  // namespace ClientTest
