// One transition as its family file defines it: parameters, factory presets
// and code, side by side. The library's table (TransitionTable.cpp) gives each
// definition its id, name and capabilities.
//
// A transition is written once as a small struct:
//
//   struct Fade {
//     static constexpr ParamSpec kParams[] = {Slider("Softness", 0.1f, 0.0f, 1.0f, "...")};
//     static constexpr PresetSpec kPresets[] = {{"Soft", {}}, {"Hard", {{"Softness", 0.0f}}}};
//     static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s) {
//       ... k.prm[SlotOf(kParams, "Softness")] ...
//     }
//     static constexpr const char* kGlsl = "vec4 transition(vec2 uv, vec2 px) { ... SOFTNESS ... }";
//   };
//   const TransitionDefinition kFade = MakeDefinition<Fade>();
//
// Shade reads a parameter at the slot SlotOf works out from its name when the
// code is compiled (k.Point and k.OpaqueColor read points and colours); the
// GLSL body reads it by the name the fragment program defines: the
// parameter's name in capitals with spaces as underscores, a float, or a vec2
// for a point and a vec3 for a colour (GlslProgram.h). A name that is not in
// the list, or a preset that names a parameter wrongly, does not compile.
// The rest of the struct is described in TransitionCode.h.
#pragma once

#include <span>

#include "Effects/Transitions/TransitionCode.h"
#include "Effects/Transitions/TransitionParams.h"

namespace Transitions {

struct TransitionDefinition {
  std::span<const ParamSpec> params;
  std::span<const PresetSpec> presets;
  TransitionCode code;
};

template <class T>
constexpr TransitionDefinition MakeDefinition() {
  static_assert(FirstSlot(T::kParams, std::size(T::kParams)) <= kMaxParamValues, "too many parameter values");
  static_assert(PresetsAreSound(T::kParams, T::kPresets), "a preset names a parameter wrongly (see CheckPreset)");
  return {T::kParams, T::kPresets, MakeCode<T>()};
}

}  // namespace Transitions
