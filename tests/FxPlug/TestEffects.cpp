// The effect library of the FxPlug plug-in tests (family "FxTest"). Each
// effect is a table of ready parameter descriptions and presets:
//   0 "Every Type"  one parameter of every kind: a point, a pop-up, float
//                   sliders (one with defaults below and above its range),
//                   an angle, a colour, a checkbox, a group holding an empty
//                   pop-up; presets "A", "B", "A"; varies over time and
//                   reads other frames
//   1 "Plain"       no parameters, no presets
//   2 "Free Point"  a point the effect lets leave the picture (free points)
//   3 "Copy"        copies its first input to its output row by row, as far
//                   as both frames reach, whatever their pixel format (so
//                   the output shows which part of the input it was given)
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/EffectLibrary.h"

namespace {

std::atomic<int> g_alive{0};

EffectParamSetup Named(const char* name, const EffectParam& value) {
  EffectParamSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.defaultValue = value;
  std::strncpy(setup.name, name, sizeof setup.name - 1);
  return setup;
}

EffectParamSetup Slider(const char* name, float t, float low, float high, bool angle = false) {
  EffectParamSetup setup = Named(name, MakeSliderParam(t));
  setup.minValue = low;
  setup.maxValue = high;
  setup.isAngle = angle;
  return setup;
}

EffectParamSetup Popup(const char* name, int choice, std::vector<const char*> items) {
  EffectParamSetup setup = Named(name, MakeIntParam(kParamPopup, choice));
  setup.itemCount = static_cast<int32_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) std::strncpy(setup.items[i], items[i], kPopupItemSize - 1);
  return setup;
}

EffectParamSetup Group(const char* name, bool end) {
  EffectParamSetup setup = Named(name, MakeIntParam(kParamGroup, 0));
  setup.groupEnd = end;
  return setup;
}

struct Preset {
  const char* name;
  std::vector<EffectParam> values;
};

struct EffectTable {
  const char* name;
  uint32_t caps;
  std::vector<EffectParamSetup> params;
  std::vector<Preset> presets;
  bool copies = false;  // renders by copying the first input
};

// Copies the rows of `in` that `out` has room for.
bool CopyFrame(const FrameParams* in, FrameParams* out) {
  if (in == nullptr || out == nullptr || in->buffer == nullptr || out->buffer == nullptr || in->depth != out->depth) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(std::min(in->width, out->width)) * static_cast<size_t>(in->depth);
  for (int y = 0; y < std::min(in->height, out->height); ++y) {
    std::memcpy(static_cast<char*>(out->buffer) + static_cast<long long>(y) * out->span,
                static_cast<const char*>(in->buffer) + static_cast<long long>(y) * in->span, rowBytes);
  }
  return true;
}

const std::vector<EffectTable>& Effects() {
  static const std::vector<EffectTable> effects = [] {
    const std::vector<EffectParamSetup> everyType = {
        Named("Center", MakePointParam(0.25f, 0.75f)),
        Popup("Mode", 1, {"Add", "Mix", "Screen"}),
        Slider("Amount", 0.5f, 10, 20),
        Slider("Turn", 0.25f, -90, 270, true),
        Named("Tint", MakeIntParam(kParamColor, 0x00FF8000)),
        Named("Invert", MakeCheckboxParam(true)),
        Group("Extras", false),
        Slider("Low", -0.5f, 2, 4),
        Slider("High", 1.7f, 2, 4),
        Popup("Empty", 0, {}),
        Group("Extras", true),
    };
    std::vector<EffectParam> defaults;
    for (const EffectParamSetup& setup : everyType) defaults.push_back(setup.defaultValue);
    const std::vector<EffectParam> b = {MakePointParam(0.5f, 0.25f), MakeIntParam(kParamPopup, 2), MakeSliderParam(1),
                                        MakeSliderParam(0.75f),      MakeIntParam(kParamColor, 0x000080FF),
                                        MakeCheckboxParam(false),    MakeIntParam(kParamGroup, 0),
                                        MakeSliderParam(0),          MakeSliderParam(1),
                                        MakeIntParam(kParamPopup, 0), MakeIntParam(kParamGroup, 0)};
    return std::vector<EffectTable>{
        {"Every Type", kEffectCapVariesOverTime | kEffectCapUsesFrames, everyType,
         {{"A", defaults}, {"B", b}, {"A", defaults}}},
        {"Plain", 0, {}, {}},
        {"Free Point", kEffectCapFreePoints, {Named("Spot", MakePointParam(0.5f, 0.5f))}, {}},
        {"Copy", kEffectCapAlpha | kEffectCapARGB8 | kEffectCapARGB32, {}, {}, true},
    };
  }();
  return effects;
}

class TableEffect : public ComObject<IVideoEffect> {
 public:
  explicit TableEffect(const EffectTable& table) : m_table(table) {
    ++g_alive;
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
  }
  ~TableEffect() override { --g_alive; }

  const char* GetName() override { return m_table.name; }
  uint32_t GetCaps() override { return m_table.caps; }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (setup == nullptr || index >= m_table.params.size()) return false;
    *setup = m_table.params[index];
    return true;
  }
  bool Render(IVideoHost*, FrameParams* in, FrameParams*, FrameParams* out, RenderInfo*) override {
    return m_table.copies && CopyFrame(in, out);
  }
  const char* EnumPreset(unsigned int index) override {
    return index < m_table.presets.size() ? m_table.presets[index].name : nullptr;
  }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override {
    if (value == nullptr || preset >= m_table.presets.size() || param >= m_table.presets[preset].values.size()) {
      return false;
    }
    *value = m_table.presets[preset].values[param];
    return true;
  }

 private:
  const EffectTable& m_table;
};

IVideoEffect* Create(uint32_t effectId) {
  return effectId < Effects().size() ? new TableEffect(Effects()[effectId]) : nullptr;
}

bool CanUnload() { return g_alive.load() == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
  static const EffectLibraryDescriptor descriptor = {kEffectLibraryVersion, "FxTest",
                                                     static_cast<uint32_t>(Effects().size()), &Create, &CanUnload};
  return &descriptor;
}
