// The table and the library's face to hosts: ids, names, parameter
// descriptions, tool tips, capability bits, interfaces and the exported
// descriptor, in the built bundle as the plug-in manager loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Contract/EffectLibrary.h"
#include "tests/Transitions/TransitionTestSupport.h"

namespace transition_test {
namespace {

using Transitions::AllTransitions;
using Transitions::FindTransition;
using Transitions::TransitionInfo;

TEST(TransitionTable, IdsAreDenseAndNamesDistinct) {
  std::set<std::string> names;
  uint32_t expected = 0;
  for (const TransitionInfo& info : AllTransitions()) {
    EXPECT_EQ(info.id, expected++);
    EXPECT_EQ(FindTransition(info.id), &info);
    EXPECT_LT(std::strlen(info.name), 60u);
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    ASSERT_NE(info.code, nullptr);
    EXPECT_NE(info.code->renderCpu, nullptr);
    EXPECT_NE(std::strstr(info.code->glsl, "vec4 transition(vec2 uv, vec2 px)"), nullptr) << info.name;
  }
  EXPECT_GE(expected, 20u);
  EXPECT_EQ(FindTransition(expected), nullptr);
}

// Parameters fit their fields, fill at most the sixteen numbers a function
// reads, and open and close their groups in pairs.
TEST(TransitionTable, ParametersFitTheirRecords) {
  for (const TransitionInfo& info : AllTransitions()) {
    int values = 0;
    bool inGroup = false;
    for (const Transitions::ParamSpec& spec : info.params) {
      SCOPED_TRACE(std::string(info.name) + " / " + spec.name);
      EXPECT_LT(std::strlen(spec.name), 60u);
      ASSERT_NE(spec.toolTip, nullptr);
      EXPECT_GT(std::strlen(spec.toolTip), 0u);
      values += Transitions::ValueCount(spec.type);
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
    EXPECT_LE(values, Transitions::kMaxParamValues) << info.name;
    for (const Transitions::PresetSpec& preset : info.presets) {
      for (const Transitions::PresetValue& v : preset.values)
        EXPECT_LT(v.param, static_cast<int>(info.params.size())) << info.name << " / " << preset.name;
    }
  }
}

// The library as a whole: every parameter type, angle sliders, presets for
// most effects, truthful and varied capability bits.
TEST(TransitionTable, LibraryCoversWhatHostsOffer) {
  std::set<ParamType> types;
  int angles = 0, withPresets = 0, alphaFirst = 0, blueFirst = 0, usesFrames = 0, straight = 0, premultiplied = 0;
  for (const TransitionInfo& info : AllTransitions()) {
    for (const Transitions::ParamSpec& spec : info.params) {
      types.insert(spec.type);
      angles += spec.isAngle ? 1 : 0;
    }
    withPresets += info.presets.size() >= 2 ? 1 : 0;
    EXPECT_TRUE(info.caps & kEffectCapTransition) << info.name;
    EXPECT_TRUE(info.caps & kEffectCapFloat) << info.name;
    EXPECT_EQ((info.caps & kEffectCapARGB8) != 0, (info.caps & kEffectCapARGB32) != 0) << info.name;
    (info.caps & kEffectCapARGB8 ? alphaFirst : blueFirst) += 1;
    usesFrames += (info.caps & kEffectCapUsesFrames) ? 1 : 0;
    EXPECT_EQ((info.caps & kEffectCapUsesFrames) != 0, info.code->requestFrames != nullptr) << info.name;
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
    for (unsigned int i = 0; i < info.params.size(); ++i) {
      const Transitions::ParamSpec& spec = info.params[i];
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
    EXPECT_FALSE(effect->EnumParam(static_cast<unsigned int>(info.params.size()), &setup));
    EXPECT_FALSE(effect->EnumParam(0, nullptr));
    EXPECT_EQ(tips->EnumToolTip(static_cast<unsigned int>(info.params.size())), nullptr);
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
}  // namespace transition_test
