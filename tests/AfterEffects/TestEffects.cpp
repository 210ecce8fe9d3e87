// An effect library for the After Effects plug-in tests (family "AETest"),
// each effect made to show one part of what the plug-in does with effect
// descriptions:
//   0 "Every Type"       a filter with a parameter of every type, a group and
//                        three presets; answers IID_EffectUniqueId
//   1 "Plain"            a filter with no parameters and no presets
//   2 "Odd Records"      a filter with records a host cannot take as they are:
//                        a type above kParamGroup, a group end without a start,
//                        a name past 31 characters, a pop-up of 12 items with
//                        an unterminated 20-character name, a free point
//   3 "Test Transition"  a transition with a parameter of a type above
//                        kParamGroup before its point; answers IID_EffectUniqueId
//   4 "Many"             a filter with 300 checkboxes
// Every effect made is counted (AETestEffectsMade), so tests can tell
// whether a command made a host object.
#include <atomic>
#include <cstring>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/EffectLibrary.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_alive{0};

struct Param {
  const char* name;
  EffectParam value;
  float minValue = 0;
  float maxValue = 1;
  std::vector<const char*> items = {};
  int itemCount = 0;
  bool groupEnd = false;
};

struct Preset {
  const char* name;
  std::vector<EffectParam> values;  // one per parameter, in order
};

struct Description {
  const char* name;
  uint32_t caps;
  bool uniqueId;
  std::vector<Param> params;
  std::vector<Preset> presets;
};

EffectParam Point(float x, float y) { return MakePointParam(x, y); }
EffectParam Popup(int choice) { return MakeIntParam(kParamPopup, choice); }
EffectParam Slider(float fraction) { return MakeSliderParam(fraction); }
EffectParam Color(int32_t bgr) { return MakeIntParam(kParamColor, bgr); }
EffectParam Checkbox(bool on) { return MakeCheckboxParam(on); }
EffectParam Group() { return MakeIntParam(kParamGroup, 0); }
EffectParam Unknown(uint32_t type) {
  EffectParam value{};
  value.type = type;
  return value;
}

// Byte 31 of the name falls inside its "é".
const char kLongName[] = "Überlänge: a name far past téa longer end";

std::vector<Description> MakeDescriptions() {
  std::vector<Description> all;
  all.push_back({"Every Type", kEffectCapARGB8, true,
                 {{"Center", Point(0.505f, 0.25f)},
                  {"Mode", Popup(1), 0, 1, {"Add", "Mix", "Screen"}, 3},
                  {"Amount", Slider(0.5f), 10, 20},
                  {"Tint", Color(0x00336699)},
                  {"Invert", Checkbox(true)},
                  {"Extras", Group()},
                  {"Fixed", Slider(0.25f), 5, 5},
                  {"Extras", Group(), 0, 1, {}, 0, true}},
                 {{"First", {Point(0.505f, 0.25f), Popup(1), Slider(0.5f), Color(0x00336699), Checkbox(true), Group(),
                             Slider(0.25f), Group()}},
                  {"Second", {Point(0.25f, 0.75f), Popup(2), Slider(0.0f), Color(0x00FF0000), Checkbox(false), Group(),
                              Slider(0.25f), Group()}},
                  {"Third", {Point(1.0f, 1.0f), Popup(0), Slider(1.0f), Color(0x000000FF), Checkbox(true), Group(),
                             Slider(0.25f), Group()}}}});
  all.push_back({"Plain", 0, false, {}, {}});
  std::vector<const char*> twelve = {"ABCDEFGHIJKLMNOPQRST", "Two", "Three", "Four", "Five", "Six",
                                     "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};
  all.push_back({"Odd Records", kEffectCapFloat | kEffectCapFreePoints, false,
                 {{"Before", Slider(0.5f)},
                  {"Curve Editor", Unknown(7)},
                  {"Stray", Group(), 0, 1, {}, 0, true},
                  {kLongName, Popup(3), 0, 1, twelve, 12},
                  {"Free Point", Point(1.25f, -0.5f)},
                  {"After", Checkbox(false)}},
                 {{"Low", {Slider(0.0f), Unknown(7), Group(), Popup(9), Point(1.25f, -0.5f), Checkbox(true)}},
                  {"High", {Slider(1.0f), Unknown(7), Group(), Popup(0), Point(0.9f, 0.8f), Checkbox(false)}}}});
  all.push_back({"Test Transition", kEffectCapTransition | kEffectCapARGB32, true,
                 {{"Softness", Slider(0.1f)},
                  {"Hidden Curve", Unknown(6)},
                  {"Center", Point(0.5f, 0.5f)},
                  {"Direction", Popup(0), 0, 1, {"In", "Out"}, 2}},
                 {{"Soft", {Slider(0.1f), Unknown(6), Point(0.5f, 0.5f), Popup(0)}},
                  {"Hard", {Slider(0.0f), Unknown(6), Point(0.25f, 0.5f), Popup(1)}}}});
  Description many{"Many", 0, false, {}, {}};
  for (int i = 0; i < 300; ++i) many.params.push_back({"Box", Checkbox(i % 2 == 0)});
  all.push_back(many);
  return all;
}

const std::vector<Description>& Descriptions() {
  static const std::vector<Description> all = MakeDescriptions();
  return all;
}

class TestEffect : public ComObject<IVideoEffect, IEffectUniqueId> {
 public:
  explicit TestEffect(const Description& description) : m_description(description) {
    ++g_made;
    ++g_alive;
    AnswerInterface(IID_IUnknown, static_cast<IVideoEffect*>(this));
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    if (description.uniqueId) AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
  }
  ~TestEffect() override { --g_alive; }

  const char* GetName() override { return m_description.name; }
  uint32_t GetCaps() override { return m_description.caps; }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (setup == nullptr || index >= m_description.params.size()) return false;
    const Param& param = m_description.params[index];
    setup->defaultValue = param.value;
    if (param.value.type == kParamSlider) {
      setup->minValue = param.minValue;
      setup->maxValue = param.maxValue;
    } else if (param.value.type == kParamPopup) {
      setup->itemCount = param.itemCount;
      // Names fill their 20-byte slots; a 20-character name runs to the slot's end.
      for (size_t i = 0; i < param.items.size() && i < kMaxPopupItems; ++i) {
        std::memcpy(setup->items[i], param.items[i], strnlen(param.items[i], kPopupItemSize));
      }
    } else if (param.value.type == kParamGroup) {
      setup->groupEnd = param.groupEnd;
    }
    std::memcpy(setup->name, param.name, strnlen(param.name, sizeof setup->name - 1));
    return true;
  }
  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams*, RenderInfo*) override { return true; }
  const char* EnumPreset(unsigned int index) override {
    return index < m_description.presets.size() ? m_description.presets[index].name : nullptr;
  }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override {
    if (value == nullptr || preset >= m_description.presets.size()) return false;
    const std::vector<EffectParam>& values = m_description.presets[preset].values;
    if (param >= values.size()) return false;
    *value = values[param];
    return true;
  }
  void SetId(unsigned int id) override { m_id = id; }
  unsigned int GetId() override { return m_id; }

 private:
  const Description& m_description;
  unsigned int m_id = 0;
};

IVideoEffect* CreateTestEffect(uint32_t effectId) {
  if (effectId >= Descriptions().size()) return nullptr;
  return static_cast<IVideoEffect*>(new TestEffect(Descriptions()[effectId]));
}

bool CanUnloadTestEffects() { return g_alive.load() == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
  static const EffectLibraryDescriptor descriptor = {kEffectLibraryVersion, "AETest",
                                                     static_cast<uint32_t>(Descriptions().size()), &CreateTestEffect,
                                                     &CanUnloadTestEffects};
  return &descriptor;
}

// How many effects were made since the library was loaded.
extern "C" __attribute__((visibility("default"))) int AETestEffectsMade() { return g_made.load(); }
