// An effect library of two small effects for the manager tests (family
// "ZoetraTest"): 0 "Test Fill", a filter that fills its output with one grey
// level; 1 "Test Mix", a transition with tool tips that copies its first input.
#include <atomic>
#include <cstring>

#include "Common/ComSupport.h"
#include "Contract/EffectLibrary.h"

namespace {

std::atomic<int> g_liveEffects{0};

// What the two effects share: name, caps, parameters and factory presets.
class TestEffect : public ComObject<IVideoEffect, IParamToolTip> {
 public:
  explicit TestEffect(unsigned int id) : m_id(id) {
    ++g_liveEffects;
    AnswerInterface(IID_IUnknown, static_cast<IVideoEffect*>(this));
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    if (id == 1) AnswerInterface(IID_ParamToolTip, static_cast<IParamToolTip*>(this));
  }
  ~TestEffect() override { --g_liveEffects; }

  const char* GetName() override { return m_id == 0 ? "Test Fill" : "Test Mix"; }
  uint32_t GetCaps() override {
    return m_id == 0 ? kEffectCapARGB8 : kEffectCapTransition | kEffectCapAlpha | kEffectCapVariesOverTime;
  }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (setup == nullptr || index > 1) return false;
    if (m_id == 0 && index == 0) {
      setup->defaultValue = MakeSliderParam(0.5f);
      setup->minValue = 0;
      setup->maxValue = 255;
      std::strcpy(setup->name, "Level");
    } else if (m_id == 0) {
      setup->defaultValue = MakeCheckboxParam(false);
      std::strcpy(setup->name, "Invert");
    } else if (index == 0) {
      setup->defaultValue = MakeIntParam(kParamPopup, 1);
      setup->itemCount = 2;
      std::strcpy(setup->items[0], "Add");
      std::strcpy(setup->items[1], "Mix");
      std::strcpy(setup->name, "Mode");
    } else {
      setup->defaultValue = MakeIntParam(kParamColor, 0xFF);
      std::strcpy(setup->name, "Tint");
    }
    return true;
  }
  bool Render(IVideoHost*, FrameParams* in1, FrameParams*, FrameParams* out, RenderInfo*) override {
    if (out == nullptr || out->buffer == nullptr) return false;
    for (int y = 0; y < out->height; ++y) {
      auto* row = static_cast<uint8_t*>(out->buffer) + static_cast<ptrdiff_t>(y) * out->span;
      if (m_id == 1 && in1 != nullptr && in1->buffer != nullptr) {
        std::memcpy(row, static_cast<uint8_t*>(in1->buffer) + static_cast<ptrdiff_t>(y) * in1->span,
                    static_cast<size_t>(out->width) * out->depth);
      } else {
        std::memset(row, 0x80, static_cast<size_t>(out->width) * out->depth);
      }
    }
    return true;
  }
  const char* EnumPreset(unsigned int index) override { return index == 0 ? "Factory Default" : nullptr; }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override {
    EffectParamSetup setup{};
    if (preset != 0 || value == nullptr || !EnumParam(param, &setup)) return false;
    *value = setup.defaultValue;
    return true;
  }
  const char* EnumToolTip(unsigned int index) override {
    return index == 0 ? "How the two pictures meet" : index == 1 ? "Colour laid over the mix" : nullptr;
  }

 private:
  const unsigned int m_id;
};

[[maybe_unused]] IVideoEffect* CreateTestEffect(uint32_t effectId) {
  return effectId < 2 ? new TestEffect(effectId) : nullptr;
}

bool CanUnloadTestEffects() { return g_liveEffects.load() == 0; }

// Refused variants of the library change one field (TEST_LIBRARY_FAMILY may
// be nullptr or "", TEST_LIBRARY_COUNT 0, TEST_LIBRARY_CREATE nullptr).
#ifndef TEST_LIBRARY_COUNT
#define TEST_LIBRARY_COUNT 2
#endif
#ifndef TEST_LIBRARY_CREATE
#define TEST_LIBRARY_CREATE CreateTestEffect
#endif

[[maybe_unused]] const EffectLibraryDescriptor kDescriptor = {
#ifdef TEST_LIBRARY_BAD_VERSION
    kEffectLibraryVersion + 98,
#else
    kEffectLibraryVersion,
#endif
    TEST_LIBRARY_FAMILY, TEST_LIBRARY_COUNT, TEST_LIBRARY_CREATE, CanUnloadTestEffects};

}  // namespace

#ifndef TEST_LIBRARY_NO_ENTRY
extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
#ifdef TEST_LIBRARY_NULL_DESCRIPTOR
  return nullptr;
#else
  return &kDescriptor;
#endif
}
#endif

// How many effects of this library are alive (read by the tests).
extern "C" __attribute__((visibility("default"))) int TestEffectsAlive() { return g_liveEffects.load(); }
