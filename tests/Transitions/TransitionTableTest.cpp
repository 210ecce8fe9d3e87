// The table and the library's face to hosts: ids, names, parameter
// descriptions, presets, tool tips, capability bits, interfaces and the
// exported descriptor, in the built bundle as the plug-in manager loads it;
// and the checks a transition's presets and GLSL parameter names go through.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <span>
#include <string>

#include "Contract/EffectLibrary.h"
#include "Effects/Transitions/GlslProgram.h"
#include "tests/Transitions/TransitionTestSupport.h"

namespace TransitionTest {
namespace {

using Transitions::AllTransitions;
using Transitions::FindTransition;
using Transitions::ParamSpec;
using Transitions::PresetFault;
using Transitions::PresetSpec;
using Transitions::TransitionInfo;

// Words of letters and digits with single spaces between them.
bool IsWordName(const char* name) {
  const std::string text = name;
  if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string::npos) return false;
  for (char c : text)
    if (c != ' ' && !std::isalnum(static_cast<unsigned char>(c))) return false;
  return std::isalpha(static_cast<unsigned char>(text.front()));
}

TEST(TransitionTable, IdsAreDenseAndNamesDistinct) {
  std::set<std::string> names;
  uint32_t expected = 0;
  for (const TransitionInfo& info : AllTransitions()) {
    EXPECT_EQ(info.id, expected++);
    EXPECT_EQ(FindTransition(info.id), &info);
    EXPECT_LT(std::strlen(info.name), 60u);
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_NE(info.definition.code.renderCpu, nullptr);
    EXPECT_NE(std::strstr(info.definition.code.glsl, "vec4 transition(vec2 uv, vec2 px)"), nullptr) << info.name;
  }
  EXPECT_GE(expected, 20u);
  EXPECT_EQ(FindTransition(expected), nullptr);
}

// Parameters fit their fields, fill at most the sixteen numbers the code
// reads, and open and close their groups in pairs. Their names are words (so
// that the GLSL names made from them are identifiers), and those of
// parameters with values are distinct (so that presets and the code name one).
TEST(TransitionTable, ParametersFitTheirRecords) {
  for (const TransitionInfo& info : AllTransitions()) {
    const std::span<const ParamSpec> params = info.definition.params;
    bool inGroup = false;
    std::set<std::string> names;
    for (const ParamSpec& spec : params) {
      SCOPED_TRACE(std::string(info.name) + " / " + spec.name);
      EXPECT_LT(std::strlen(spec.name), 60u);
      EXPECT_TRUE(IsWordName(spec.name));
      if (spec.type != kParamGroup) {
        EXPECT_TRUE(names.insert(spec.name).second) << "named twice";
      }
      ASSERT_NE(spec.toolTip, nullptr);
      EXPECT_GT(std::strlen(spec.toolTip), 0u);
      if (spec.type == kParamPopup) {
        EXPECT_LE(spec.itemCount, kMaxPopupItems);
        for (int i = 0; i < spec.itemCount; ++i) EXPECT_LT(std::strlen(spec.items[i]), 20u) << spec.items[i];
        EXPECT_LT(spec.value[0], spec.itemCount);
      }
      if (spec.type == kParamSlider) {
        EXPECT_LT(spec.minValue, spec.maxValue);
        EXPECT_GE(spec.value[0], spec.minValue);
        EXPECT_LE(spec.value[0], spec.maxValue);
      }
      if (spec.type == kParamGroup) {
        EXPECT_EQ(spec.groupEnd, inGroup);
        inGroup = !spec.groupEnd;
      }
    }
    EXPECT_FALSE(inGroup) << info.name;
    EXPECT_LE(Transitions::FirstSlot(params, params.size()), Transitions::kMaxParamValues) << info.name;
  }
}

// Every preset of the table names parameters with values, each once, with a
// value of the parameter's type.
TEST(TransitionTable, PresetsNameTheirParametersRightly) {
  for (const TransitionInfo& info : AllTransitions()) {
    for (const PresetSpec& preset : info.definition.presets) {
      const Transitions::PresetCheck check = Transitions::CheckPreset(info.definition.params, preset);
      EXPECT_EQ(check.fault, PresetFault::kNone)
          << info.name << " / " << preset.name << ": " << (check.param ? check.param : "");
    }
  }
}

// A parameter list with one parameter of each type, inside a group.
constexpr const char* kShapes[] = {"Circle", "Square", "Star"};
constexpr ParamSpec kFixtureParams[] = {
    Transitions::Slider("Amount", 0.5f, 0.0f, 1.0f, "A slider."),
    Transitions::Group("Look", false, "A group."),
    Transitions::Popup("Shape", 0, kShapes, "A pop-up."),
    Transitions::Point("Center", 0.5f, 0.5f, "A point."),
    Transitions::Color("Border Tint", 1.0f, 1.0f, 1.0f, "A colour."),
    Transitions::Checkbox("Close", false, "A checkbox."),
    Transitions::Group("Look", true, "A group."),
};

struct BadPreset {
  const char* what;
  PresetSpec preset;
  PresetFault fault;
  const char* param;
};

const BadPreset kBadPresets[] = {
    {"names a group", {"P", {{"Look", 1.0f}}}, PresetFault::kNamesGroup, "Look"},
    {"names a parameter the list lacks", {"P", {{"Size", 0.5f}}}, PresetFault::kNoSuchParameter, "Size"},
    {"gives a colour one number", {"P", {{"Border Tint", 1.0f}}}, PresetFault::kWrongCount, "Border Tint"},
    {"gives a point three numbers", {"P", {{"Center", 0.1f, 0.2f, 0.3f}}}, PresetFault::kWrongCount, "Center"},
    {"gives a slider two numbers", {"P", {{"Amount", 0.1f, 0.2f}}}, PresetFault::kWrongCount, "Amount"},
    {"chooses a pop-up item past the last", {"P", {{"Shape", 3}}}, PresetFault::kOutOfRange, "Shape"},
    {"chooses a pop-up item between two", {"P", {{"Shape", 1.5f}}}, PresetFault::kOutOfRange, "Shape"},
    {"sets a checkbox to 2", {"P", {{"Close", 2}}}, PresetFault::kOutOfRange, "Close"},
    {"sets a slider past its bound", {"P", {{"Amount", 1.5f}}}, PresetFault::kOutOfRange, "Amount"},
    {"sets a colour channel past 1", {"P", {{"Border Tint", 1.0f, 2.0f, 0.0f}}}, PresetFault::kOutOfRange,
     "Border Tint"},
    {"sets a parameter twice", {"P", {{"Amount", 0.2f}, {"Amount", 0.3f}}}, PresetFault::kNamedTwice, "Amount"},
    {"names a group after a good value", {"P", {{"Amount", 0.2f}, {"Look", 0.0f}}}, PresetFault::kNamesGroup,
     "Look"},
};

TEST(PresetCheck, RejectsEachKindOfFault) {
  for (const BadPreset& bad : kBadPresets) {
    const Transitions::PresetCheck check = Transitions::CheckPreset(kFixtureParams, bad.preset);
    EXPECT_EQ(check.fault, bad.fault) << bad.what;
    EXPECT_STREQ(check.param, bad.param) << bad.what;
  }
}

TEST(PresetCheck, AcceptsAValueOfEveryType) {
  const PresetSpec good = {"Good",
                           {{"Amount", 1.0f},
                            {"Shape", 2},
                            {"Center", -0.5f, 1.5f},
                            {"Border Tint", 0.0f, 0.5f, 1.0f},
                            {"Close", 1}}};
  EXPECT_EQ(Transitions::CheckPreset(kFixtureParams, good).fault, PresetFault::kNone);
  EXPECT_EQ(Transitions::CheckPreset(kFixtureParams, PresetSpec{"Defaults", {}}).fault, PresetFault::kNone);
}

// A preset's values reach the host by name; parameters it does not name keep their defaults.
TEST(PresetCheck, PresetsGiveTheirValuesByName) {
  const PresetSpec preset = {"P", {{"Border Tint", 0.0f, 0.5f, 1.0f}, {"Shape", 2}}};
  EXPECT_EQ(Transitions::PresetOrDefault(kFixtureParams[4], preset)[1], 0.5f);
  EXPECT_EQ(Transitions::PresetOrDefault(kFixtureParams[2], preset)[0], 2.0f);
  EXPECT_EQ(Transitions::PresetOrDefault(kFixtureParams[0], preset), kFixtureParams[0].value);
}

// The GLSL body reads each parameter by its name in capitals, at the numbers
// the C++ code reads: groups take none, a point two, a colour three.
TEST(GlslParameters, NamesFollowTheLayoutOfTheNumbers) {
  EXPECT_EQ(Transitions::ParamDefines(kFixtureParams),
            "#define AMOUNT prm[0]\n"
            "#define SHAPE prm[1]\n"
            "#define CENTER vec2(prm[2], prm[3])\n"
            "#define BORDER_TINT vec3(prm[4], prm[5], prm[6])\n"
            "#define CLOSE prm[7]\n");
  static_assert(Transitions::SlotOf(kFixtureParams, "Border Tint") == 4);
  static_assert(Transitions::SlotOf(kFixtureParams, "Close") == 7);
}

// The library as a whole: every parameter type, angle sliders, presets for
// most effects, truthful and varied capability bits.
TEST(TransitionTable, LibraryCoversWhatHostsOffer) {
  std::set<ParamType> types;
  int angles = 0, withPresets = 0, alphaFirst = 0, blueFirst = 0, usesFrames = 0, straight = 0, premultiplied = 0;
  for (const TransitionInfo& info : AllTransitions()) {
    for (const ParamSpec& spec : info.definition.params) {
      types.insert(spec.type);
      angles += spec.isAngle ? 1 : 0;
    }
    withPresets += info.definition.presets.size() >= 2 ? 1 : 0;
    EXPECT_TRUE(info.caps & kEffectCapTransition) << info.name;
    EXPECT_TRUE(info.caps & kEffectCapFloat) << info.name;
    EXPECT_EQ((info.caps & kEffectCapARGB8) != 0, (info.caps & kEffectCapARGB32) != 0) << info.name;
    (info.caps & kEffectCapARGB8 ? alphaFirst : blueFirst) += 1;
    usesFrames += (info.caps & kEffectCapUsesFrames) ? 1 : 0;
    EXPECT_EQ((info.caps & kEffectCapUsesFrames) != 0, info.definition.code.requestFrames != nullptr) << info.name;
    if (info.caps & kEffectCapPremultInput) {
      EXPECT_TRUE(info.caps & kEffectCapPremultOutput) << info.name;
      ++premultiplied;
    } else {
      ++straight;
    }
  }
  EXPECT_EQ(types.size(), 6u);
  EXPECT_GE(angles, 3);
  EXPECT_GE(withPresets * 5, static_cast<int>(AllTransitions().size()) * 4);
  EXPECT_GT(alphaFirst, 0);
  EXPECT_GT(blueFirst, 0);
  EXPECT_GE(usesFrames, 1);
  EXPECT_GT(straight, 0);
  EXPECT_GT(premultiplied, 0);
}

// EnumParam answers the table's description in the binary record.
TEST(TransitionEffectFace, EnumParamDescribesEachParameter) {
  for (const TransitionInfo& info : AllTransitions()) {
    auto effect = MakeEffect(info);
    auto tips = effect.Query<IParamToolTip>(IID_ParamToolTip);
    ASSERT_TRUE(tips);
    const std::span<const ParamSpec> params = info.definition.params;
    for (unsigned int i = 0; i < params.size(); ++i) {
      const ParamSpec& spec = params[i];
      EffectParamSetup setup;
      std::memset(&setup, 0x5A, sizeof setup);
      ASSERT_TRUE(effect->EnumParam(i, &setup));
      EXPECT_EQ(setup.defaultValue.type, static_cast<uint32_t>(spec.type));
      EXPECT_STREQ(setup.name, spec.name);
      EXPECT_STREQ(tips->EnumToolTip(i), spec.toolTip);
      if (spec.type == kParamSlider) {
        EXPECT_EQ(setup.minValue, spec.minValue);
        EXPECT_EQ(setup.maxValue, spec.maxValue);
        EXPECT_EQ(setup.isAngle, spec.isAngle);
        const float normalised = ParamFloat(setup.defaultValue);
        EXPECT_NEAR(spec.minValue + normalised * (spec.maxValue - spec.minValue), spec.value[0], 1e-4);
      }
      if (spec.type == kParamPopup) {
        EXPECT_EQ(setup.itemCount, spec.itemCount);
        for (int item = 0; item < spec.itemCount; ++item) EXPECT_STREQ(setup.items[item], spec.items[item]);
      }
      if (spec.type == kParamGroup) {
        EXPECT_EQ(setup.groupEnd, spec.groupEnd);
      }
      if (spec.type == kParamColor) {
        const uint32_t packed = static_cast<uint32_t>(ParamInt(setup.defaultValue));
        EXPECT_EQ(packed >> 24, 0u);
        EXPECT_EQ(packed & 0xFF, static_cast<uint32_t>(std::lround(spec.value[0] * 255)));
      }
    }
    EffectParamSetup setup{};
    EXPECT_FALSE(effect->EnumParam(static_cast<unsigned int>(params.size()), &setup));
    EXPECT_FALSE(effect->EnumParam(0, nullptr));
    EXPECT_EQ(tips->EnumToolTip(static_cast<unsigned int>(params.size())), nullptr);
  }
}

TEST(TransitionEffectFace, AnswersItsInterfaces) {
  auto effect = MakeEffect(*FindTransition(0));
  void* face = nullptr;
  EXPECT_EQ(effect->QueryInterface(IID_VideoEffect, &face), S_OK);
  EXPECT_EQ(face, static_cast<IVideoEffect*>(effect.Get()));
  static_cast<IUnknown*>(face)->Release();
  EXPECT_EQ(effect->QueryInterface(IID_IUnknown, &face), S_OK);
  static_cast<IUnknown*>(face)->Release();
  auto unique = effect.Query<IEffectUniqueId>(IID_EffectUniqueId);
  ASSERT_TRUE(unique);
  unique->SetId(4711);
  EXPECT_EQ(unique->GetId(), 4711u);
  EXPECT_TRUE(effect.Query<IVideoGPUEffect>(IID_VideoGPUEffect));
  EXPECT_EQ(effect->QueryInterface(IID_VideoHost, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(effect->QueryInterface(IID_VideoEffect, nullptr), E_POINTER);

  GPUCaps caps{};
  EXPECT_TRUE(effect->GetGPUCaps(nullptr, nullptr, &caps, sizeof caps));
  EXPECT_EQ(caps.flags & kGPUCapsCanRenderGL, kGPUCapsCanRenderGL);
  EXPECT_FALSE(effect->GetGPUCaps(nullptr, nullptr, &caps, 4));
  EXPECT_FALSE(effect->GetGPUCaps(nullptr, nullptr, nullptr, sizeof caps));
}

// The bundle as the plug-in manager loads it: one exported entry point whose
// descriptor creates every effect and says when the library may unload.
TEST(TransitionsBundle, ExportsItsDescriptor) {
  const std::string path = std::string(CORVANE_BUILD_ROOT) +
                           "/Library/Application Support/Corvane/Common/Transitions.bundle/Contents/Linux/Transitions";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<GetEffectLibraryFunc>(dlsym(module, kEffectLibraryEntryPoint));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(dlsym(module, "_ZN11Transitions14FindTransitionEj"), nullptr) << "only the entry point is exported";
  const EffectLibraryDescriptor* descriptor = entry();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->version, kEffectLibraryVersion);
  EXPECT_STREQ(descriptor->family, "Transitions");
  EXPECT_EQ(descriptor->effectCount, AllTransitions().size());
  EXPECT_EQ(descriptor->createEffect(descriptor->effectCount), nullptr);
  EXPECT_TRUE(descriptor->canUnload());
  for (uint32_t id = 0; id < descriptor->effectCount; ++id) {
    IVideoEffect* effect = descriptor->createEffect(id);
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->GetName(), AllTransitions()[id].name);
    EXPECT_EQ(effect->GetCaps(), AllTransitions()[id].caps);
    EXPECT_FALSE(descriptor->canUnload());
    EXPECT_EQ(effect->Release(), 0u);
  }
  EXPECT_TRUE(descriptor->canUnload());
  dlclose(module);
}

}  // namespace
}  // namespace TransitionTest
